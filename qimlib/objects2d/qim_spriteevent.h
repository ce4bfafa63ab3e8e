#pragma once
// CSpriteEvent: a named sequence of a sprite's frames, stepped every half second once started.

#include "foundation/qim_array.h"
#include "foundation/qim_named.h"
#include "foundation/qim_string.h"
#include "objects2d/qim_sound.h"

#include <cstdint>

class CLog;
class CSpriteFrame;
class CWorldBase;

class CSpriteEvent : public CNamed2 {
public:
    struct Entry {
        CSpriteFrame *frame = nullptr; // null while (or when) the index names no frame of the sprite
        int32_t frameIndex = 0;
        CString sound; // file in the sounds directory played when the entry comes up; empty: none
    };

    explicit CSpriteEvent(CWorldBase *world = nullptr) : world_(world) {}
    explicit CSpriteEvent(const CString &name, CWorldBase *world = nullptr) : CNamed2(name), world_(world) {}
    CSpriteEvent(const CSpriteEvent &) = delete;
    CSpriteEvent &operator=(const CSpriteEvent &) = delete;

    void Dump(CLog *log) override;

    // Appends an entry for frame `index` (the frame is linked later with SetFrame).
    void AddFrameIndex(int32_t index);
    // Links entry `entryIndex` to its frame; the first frame linked becomes the current one.
    void SetFrame(CSpriteFrame *frame, int entryIndex);
    // Appends an entry showing `frame` (its index in the sprite is not known here: -1).
    void AddFrame(CSpriteFrame *frame);
    void SetEntrySound(const CString &name, int entryIndex);
    int32_t GetFrameIndex(int entryIndex) const;
    int GetEntriesCount() const { return entries_.GetCount(); }
    const Entry &GetEntry(int entryIndex) const { return entries_.GetAt(entryIndex); }

    // Shows the first entry and plays on from there.
    void Start();
    // Steps one entry per period that has passed; reaching the last entry starts over at once.
    void Advance(float seconds);

    CSpriteFrame *GetCurrentFrame() const { return currentFrame_; }
    int GetCurrentIndex() const { return currentIndex_; }
    bool IsActive() const { return active_ == 1; }
    float GetPeriod() const { return period_; }
    void SetPeriod(float seconds) { period_ = seconds; }
    CSoundBase *GetSound() const { return sound_.Get(); }

private:
    // One period's step: the next entry, or the first again from the last.
    void Step();
    // The entry that has just become current: its picture, and its sound when it names one.
    void EnterEntry();

    CArray<Entry> entries_;
    CSpriteFrame *currentFrame_ = nullptr;
    int currentIndex_ = 0;
    uint8_t active_ = 0;
    float elapsed_ = 0.0f;
    float period_ = 0.5f;
    CSoundRef sound_;
    CWorldBase *world_;
};
