#pragma once
// CAnimFrames: a 3D object whose shape is a sequence of mesh frames, played by named events and
// optionally deformed by a skeleton; stored in frame-set files.

#include "foundation/qim_ownedptr.h"
#include "geometry/qim_meshevent.h"
#include "geometry/qim_meshframe.h"
#include "world3d/qim_object3d.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CAnimFrames : public CObject3D {
public:
    explicit CAnimFrames(CWorldBase *world);
    ~CAnimFrames() override;

    // Once a frame: the skeleton pass, then the current event's next step after every 0.2 s of
    // frame time, interpolated into the working frame.
    void Update() override;
    // Frame updates, the working frame (a copy of frame 0), the current frame and event.
    virtual void Prepare();
    // Draws the deformed frame, else the current frame; then the skeleton when asked.
    void Render() override;
    void Dump(CLog *log) override;

    // Frames (owned); the first one added becomes current.
    void AddFrame(std::unique_ptr<CMeshFrame> frame);
    CMeshFrame *GetFrame(int index) const;
    void SelectFrame(int index);
    int GetFramesCount() const { return int(frames_.size()); }
    CMeshFrame *GetCurrentFrame() const { return currentFrame_; }
    CMeshFrame *GetWorkingFrame() const { return workingFrame_.get(); }
    CMeshFrame *GetDeformedFrame() const { return deformedFrame_.get(); }

    // Events (owned).
    void AddEvent(std::unique_ptr<CMeshEvent> event);
    CMeshEvent *GetEvent(int index) const;
    // Makes the event current and starts it from its first frame.
    void SelectEvent(int index);
    int GetEventsCount() const { return int(events_.size()); }
    CMeshEvent *GetCurrentEvent() const { return currentEvent_; }

    // Motions are the object's own; this selects the current one.
    void SelectMotion(int index);
    CMotion *GetCurrentMotion() const { return currentMotion_; }

    // The skeleton (an IK chain's root joint), owned or linked; both bind the current frame's
    // vertices to the nearest bone.
    void SetSkeleton(std::unique_ptr<CObject3D> skeleton);
    void SetSkeletonRef(CObject3D *skeleton);
    CObject3D *GetSkeleton() const { return skeleton_.Get(); }
    void SetDrawSkeleton(uint8_t flag) { drawSkeleton_ = flag; }
    uint8_t GetDrawSkeleton() const { return drawSkeleton_; }
    // The joint vertex v of subset s is bound to; null when unbound.
    CObject3D *GetVertexJoint(int subset, int vertex) const;

    // Writes positions between frames a and b at t into the working frame.
    void Interpolate(CMeshFrame *a, CMeshFrame *b, float t);
    void Interpolate(int a, int b, float t);

    // Two option bytes, kept for programs built on the engine; nothing here reads them.
    uint8_t GetFlag(int i) const { return i == 0 || i == 1 ? flags_[i] : 0; }
    void SetFlag(int i, uint8_t value)
    {
        if (i == 0 || i == 1)
            flags_[i] = value;
    }

    // Animation state.
    float GetElapsed() const { return elapsed_; }
    void SetElapsed(float seconds) { elapsed_ = seconds; }
    float GetPhase() const { return phase_; }
    int GetFrameIndex() const { return frameIndex_; }

    // Settings of every frame (and of the working frame, which is what an animation draws), or
    // of frame `frame`.
    void SetCull(uint8_t choice);
    void SetCull(int frame, uint8_t choice);
    uint8_t GetCull(int frame) const;
    void SetPrimitiveType(uint8_t type);
    void SetPrimitiveType(int frame, uint8_t type);
    uint8_t GetPrimitiveType(int frame) const;
    void SetDrawMode(uint8_t mode);
    void SetDrawMode(int frame, uint8_t mode);
    uint8_t GetDrawMode(int frame) const;
    void SetShading(uint8_t choice);
    void SetShading(int frame, uint8_t choice);
    uint8_t GetShading(int frame) const;
    void SetZWriteOn();
    void SetZWriteOn(int frame);
    void SetZWriteOff();
    void SetZWriteOff(int frame);
    int32_t GetZWrite(int frame) const;
    void SetDepthBias(int32_t bias);
    void SetDepthBias(int frame, int32_t bias);
    int32_t GetDepthBias(int frame) const;

    void SetCullMode(uint8_t cull) override { SetCull(cull); }
    void BuildPolygonLists() override;
    int GetPolygonListsCount() const override;
    const CPolygonSet *GetPolygonList(int index) const override;

private:
    template <class F> void ForEachFrame(F &&apply);
    void BindSkeleton();
    void RebuildDeformedFrame();

    std::vector<std::unique_ptr<CMeshFrame>> frames_;
    CMeshFrame *currentFrame_ = nullptr;
    std::vector<std::unique_ptr<CMeshEvent>> events_;
    CMeshEvent *currentEvent_ = nullptr;
    CMotion *currentMotion_ = nullptr;
    uint8_t flags_[2] = {0, 0};
    COwnedPtr<CObject3D> skeleton_;
    uint8_t drawSkeleton_ = 0;
    std::unique_ptr<CMeshFrame> workingFrame_;
    std::unique_ptr<CMeshFrame> deformedFrame_;
    float elapsed_ = 0;
    float phase_ = 0;
    int frameIndex_ = 0;
    // Per subset of the bound frame, per vertex: the joint it follows.
    std::vector<std::vector<CObject3D *>> joints_;
};

// Reads a frame-set file. A file that cannot be opened gives an empty frame set; a file cut
// short keeps what was read whole; event entries naming frames that were not read are dropped.
std::unique_ptr<CAnimFrames> LoadAnimFramesFile(CWorldBase *world, const std::string &path);
// The same from an open file, from its current position; `complete` tells whether every part the
// counts announced was read.
std::unique_ptr<CAnimFrames> ReadAnimFrames(CWorldBase *world, std::FILE *file, bool *complete = nullptr);

// The world's named form: the name resolved in the objects directory (file name only), read with
// LoadAnimFramesFile and prepared once more. The second argument is accepted and not used.
std::unique_ptr<CAnimFrames> LoadAnimFrames(CWorldBase &world, const char *name, const void *unused = nullptr);
// False when the file cannot be written or a count does not fit its 16 bits (nothing is written then).
bool SaveAnimFramesFile(CAnimFrames &frames, const std::string &path);
bool WriteAnimFrames(CAnimFrames &frames, std::FILE *file);
