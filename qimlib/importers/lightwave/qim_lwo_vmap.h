#pragma once
// CLwoVMap: a named per-point map of a LightWave object (UV coordinates, weights, colours).

#include "foundation/qim_string.h"
#include "platform/system/qim_large_memory.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

// One entry of a map as read: the point and its values (one per dimension of the chunk that held it).
class CLwoVMapEntry {
public:
    int32_t point = 0;
    std::span<const float> values;

    // A value the entry does not hold reads as 0.
    float GetValue(size_t index) const { return index < values.size() ? values[index] : 0.0f; }
};

// Entries and their values are kept in two flat arrays: a map of a million points takes no small
// allocation per point.
class CLwoVMap {
public:
    CLwoVMap(uint32_t type, uint16_t dimension, const CString &name) : type_(type), dimension_(dimension), name_(name) {}
    CLwoVMap(const CLwoVMap &) = delete;
    CLwoVMap &operator=(const CLwoVMap &) = delete;

    uint32_t GetType() const { return type_; }
    uint16_t GetDimension() const { return dimension_; }
    const CString &GetName() const { return name_; }

    int GetEntriesCount() const { return static_cast<int>(entries_.size()); }
    // Valid until the next entry is added.
    CLwoVMapEntry GetEntry(int index) const
    {
        const Stored &stored = entries_[static_cast<size_t>(index)];
        return {stored.point, {values_.data() + stored.first, stored.count}};
    }
    void AddEntry(int32_t point, std::span<const float> values)
    {
        entries_.push_back({point, static_cast<uint32_t>(values_.size()), static_cast<uint16_t>(values.size())});
        values_.insert(values_.end(), values.begin(), values.end());
    }
    void AddEntry(int32_t point, std::initializer_list<float> values) { AddEntry(point, std::span(values.begin(), values.size())); }
    // Room for this many more entries and values.
    void Reserve(size_t entries, size_t values)
    {
        entries_.reserve(entries_.size() + entries);
        values_.reserve(values_.size() + values);
    }

private:
    struct Stored {
        int32_t point;
        uint32_t first;
        uint16_t count;
    };

    uint32_t type_;
    uint16_t dimension_;
    CString name_;
    qim::platform::LargeVector<Stored> entries_;
    qim::platform::LargeVector<float> values_;
};
