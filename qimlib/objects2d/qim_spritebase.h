#pragma once
// CSpriteBase: a 2D object's frames and events, with the current frame and event.

#include "foundation/qim_arrayptr.h"
#include "objects2d/qim_object2d.h"
#include "objects2d/qim_spriteevent.h"
#include "objects2d/qim_spriteframe.h"

#include <cstdint>

class CSpriteBase : public CObject2D {
public:
    explicit CSpriteBase(CWorldBase *world) : CObject2D(world) {}
    // Deletes the events, and the frames when it owns them.
    ~CSpriteBase() override;
    CSpriteBase(const CSpriteBase &) = delete;
    CSpriteBase &operator=(const CSpriteBase &) = delete;

    void Dump(CLog *log) override;

    // The first frame and the first event added become current.
    void AddFrame(CSpriteFrame *frame);
    CSpriteFrame *GetFrame(int index) const { return frames_.GetAt(index); }
    int GetFramesCount() const { return frames_.GetCount(); }
    void AddEvent(CSpriteEvent *event);
    CSpriteEvent *GetEvent(int index) const { return events_.GetAt(index); }
    int GetEventsCount() const { return events_.GetCount(); }
    bool HasEvents() const { return events_.GetCount() > 0; }

    // Exact comparison: callers pass upper-case names, as event names are stored.
    bool HasEvent(const CString &name) const;
    // Every event of that name becomes current in turn (the last one stays); it is not restarted.
    void SelectEvent(const CString &name);
    // The first event of that name (any case) becomes current and starts.
    void StartEvent(const CString &name);

    CSpriteFrame *GetCurrentFrame() const { return currentFrame_; }
    void SetCurrentFrame(CSpriteFrame *frame) { currentFrame_ = frame; }
    CSpriteEvent *GetCurrentEvent() const { return currentEvent_; }
    // The current frame's bounds at the sprite's position; empty without a frame.
    qim::platform::Rect GetRect() const;

    void SetOwnsFrames(bool owns) { ownsFrames_ = owns ? 1 : 0; }
    bool OwnsFrames() const { return ownsFrames_ == 1; }

protected:
    CArrayPtr<CSpriteFrame> frames_;
    CSpriteFrame *currentFrame_ = nullptr;
    CArrayPtr<CSpriteEvent> events_;
    CSpriteEvent *currentEvent_ = nullptr;
    uint8_t ownsFrames_ = 1;
};
