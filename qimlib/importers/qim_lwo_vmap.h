#pragma once
// CLwoVMap: a named per-point map of a LightWave object (UV coordinates, weights, colours).

#include "foundation/qim_string.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLwoVMapEntry {
public:
    int32_t point = 0;
    std::vector<float> values; // one per dimension of the chunk that held the entry

    // A value the entry does not hold reads as 0.
    float GetValue(size_t index) const { return index < values.size() ? values[index] : 0.0f; }
};

class CLwoVMap {
public:
    CLwoVMap(uint32_t type, uint16_t dimension, const CString &name) : type_(type), dimension_(dimension), name_(name) {}
    CLwoVMap(const CLwoVMap &) = delete;
    CLwoVMap &operator=(const CLwoVMap &) = delete;

    uint32_t GetType() const { return type_; }
    uint16_t GetDimension() const { return dimension_; }
    const CString &GetName() const { return name_; }

    int GetEntriesCount() const { return static_cast<int>(entries_.size()); }
    const CLwoVMapEntry &GetEntry(int index) const { return entries_[static_cast<size_t>(index)]; }
    void AddEntry(CLwoVMapEntry entry) { entries_.push_back(std::move(entry)); }

private:
    uint32_t type_;
    uint16_t dimension_;
    CString name_;
    std::vector<CLwoVMapEntry> entries_;
};
