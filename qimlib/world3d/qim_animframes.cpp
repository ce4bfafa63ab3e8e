/*
 * Plays a mesh as a sequence of stored frames. Events list frame indices, and Update steps through
 * the current event, blending vertex positions of neighbouring frames into a working copy of frame
 * 0, which then becomes the current frame. An optional skeleton chain binds each vertex of the
 * current frame to its nearest bone segment. Each update then rebuilds a deformed copy, which
 * Render draws in preference to the current frame. Frame sets are read and written as three
 * sections, frames then events then motions, each preceded by a 16-bit count.
 */
#include "world3d/qim_animframes.h"

#include "foundation/qim_log.h"
#include "foundation/qim_matrix.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_binary_stream.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_assert.h"
#include "world3d/qim_bone.h"
#include "world3d/qim_ikjoint.h"
#include "world3d/qim_records.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Seconds a frame of an event stays on screen.
constexpr float kStepSeconds = 0.2f;
// Because this is above 1, one step always pushes the phase past 1.0. Each 0.2 s tick therefore
// advances the frame index and resets the phase to 0, so Interpolate is always given a phase of 0.
constexpr float kPhaseStep = 1.2f;

// Projects p onto the segment and clamps the parameter to [0,1], so a point beyond either end is
// measured to that end; a zero-length segment is measured to start. Example: p=(2,1,0), start at
// the origin, end (1,0,0): t=2 clamps to 1, and the distance is the length of (1,1,0), about
// 1.414.
float DistanceToSegment(const CVector3 &p, const CVector3 &start, const CVector3 &end)
{
    const CVector3 d = end - start;
    const float lengthSquared = d.LengthSquared();
    float t = lengthSquared > 0.0f ? (p - start).Dot(d) / lengthSquared : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (p - (start + d * t)).Length();
}

// An IK joint's segment ends at its tip; any other joint counts as a zero-length segment at its
// position.
CVector3 TipOf(CObject3D *joint)
{
    if (joint->GetType() == OBJECT_IK_JOINT)
        return static_cast<CIKJoint *>(joint)->GetTip();
    return joint->GetPosition();
}

// Sets the top byte and fills the low 24 bits with two 12-bit random values. Each bound vertex
// takes its segment's colour, so the bindings show when drawn.
uint32_t RandomOpaqueColour()
{
    const uint32_t bits = (uint32_t(std::rand()) & 0xFFF) << 12 | (uint32_t(std::rand()) & 0xFFF);
    return 0xFF000000u | bits;
}

// Only usable buffers whose layout exists and is not marked screen are treated as holding
// positions; other buffers are skipped by interpolation, binding and deformation.
bool UsesPositions(const CVBuffer &buffer)
{
    return buffer.IsUsable() && buffer.GetLayout() && !buffer.GetLayout()->screen;
}

} // namespace

CAnimFrames::CAnimFrames(CWorldBase *world) : CObject3D(world, 0) {}

CAnimFrames::~CAnimFrames() = default;

void CAnimFrames::AddFrame(std::unique_ptr<CMeshFrame> frame)
{
    QIM_ASSERT(frame);
    if (!frame)
        return;
    frames_.push_back(std::move(frame));
    if (!currentFrame_)
        currentFrame_ = frames_.back().get();
}

CMeshFrame *CAnimFrames::GetFrame(int index) const
{
    // An out-of-range index asserts and also returns null, which SelectFrame and the per-frame
    // settings treat as doing nothing.
    QIM_ASSERT(index >= 0 && index < GetFramesCount());
    return index >= 0 && index < GetFramesCount() ? frames_[size_t(index)].get() : nullptr;
}

void CAnimFrames::SelectFrame(int index)
{
    if (CMeshFrame *frame = GetFrame(index))
        currentFrame_ = frame;
}

void CAnimFrames::AddEvent(std::unique_ptr<CMeshEvent> event)
{
    QIM_ASSERT(event);
    if (event)
        events_.push_back(std::move(event));
}

CMeshEvent *CAnimFrames::GetEvent(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetEventsCount());
    return index >= 0 && index < GetEventsCount() ? events_[size_t(index)].get() : nullptr;
}

void CAnimFrames::SelectEvent(int index)
{
    if (CMeshEvent *event = GetEvent(index)) {
        currentEvent_ = event;
        // A new event starts from its own first frame.
        frameIndex_ = 0;
        phase_ = 0;
    }
}

void CAnimFrames::SelectMotion(int index)
{
    QIM_ASSERT(index >= 0 && index < GetMotionsCount());
    if (index >= 0 && index < GetMotionsCount())
        currentMotion_ = GetMotion(index);
}

void CAnimFrames::Prepare()
{
    for (const auto &frame : frames_)
        frame->Update();
    // Repeated calls update every frame again but clone the working frame only once. With no
    // frames at all, the working frame stays null, and so does the current frame.
    if (!workingFrame_ && !frames_.empty())
        workingFrame_ = frames_.front()->Clone();
    if (!currentFrame_)
        currentFrame_ = !frames_.empty() ? frames_.front().get() : workingFrame_.get();
    if (!currentEvent_ && !events_.empty())
        currentEvent_ = events_.front().get();
}

void CAnimFrames::Interpolate(CMeshFrame *a, CMeshFrame *b, float t)
{
    CMeshFrame *working = workingFrame_.get();
    if (!a || !b || !working)
        return;
    // Buffers are paired by index, and the loop stops at the shortest of the three buffer lists. A
    // pair is skipped when any of its buffers lacks positions or is already locked.
    for (int i = 0; i < a->GetVertexBuffersCount(); ++i) {
        if (i >= b->GetVertexBuffersCount() || i >= working->GetVertexBuffersCount())
            break;
        CVBuffer *target = working->GetVertexBuffer(i);
        CVBuffer *from = a->GetVertexBuffer(i);
        CVBuffer *to = b->GetVertexBuffer(i);
        if (!UsesPositions(*target) || !UsesPositions(*from) || !UsesPositions(*to) || target->IsLocked() ||
            from->IsLocked() || to->IsLocked())
            continue;
        // The same frame may stand at both ends: lock each buffer once.
        const bool same = from == to;
        uint8_t *targetData = target->Lock();
        uint8_t *fromData = from->Lock();
        uint8_t *toData = same ? fromData : to->Lock();
        if (targetData && fromData && toData) {
            // Only as many vertices as the smallest buffer holds are written, so the working
            // frame's extra vertices keep their old positions.
            const int32_t count = std::min({target->GetVertexCount(), from->GetVertexCount(), to->GetVertexCount()});
            for (int32_t v = 0; v < count; ++v)
                target->SetPosition(v, Lerp(from->GetPosition(v), to->GetPosition(v), t));
        }
        // Unlocks mirror the locks: a buffer shared as both ends was locked once and is unlocked
        // once, and a buffer whose Lock returned null is not unlocked.
        if (toData && !same)
            to->Unlock();
        if (fromData)
            from->Unlock();
        if (targetData)
            target->Unlock();
    }
}

void CAnimFrames::Interpolate(int a, int b, float t) { Interpolate(GetFrame(a), GetFrame(b), t); }

void CAnimFrames::Update()
{
    // The first update of an object with no current frame prepares it: this builds the working
    // frame and picks the first event.
    if (!currentFrame_)
        Prepare();
    // The world's frame time drives the events.
    elapsed_ += GetFrameDelta();
    // The deformed frame is rebuilt after the skeleton has updated, so the vertices follow this
    // update's joint positions.
    if (CObject3D *skeleton = skeleton_.Get()) {
        if (currentFrame_)
            currentFrame_->Update();
        skeleton->Update();
        RebuildDeformedFrame();
    } else if (currentFrame_) {
        currentFrame_->Update();
    }
    CMeshEvent *event = currentEvent_;
    // An event with fewer than two frames does not animate, and the current frame is left as it
    // is.
    if (!event || event->GetFramesCount() < 2 || !workingFrame_)
        return;
    const int count = event->GetFramesCount();
    // A frame index left over from a longer event is reset before use.
    if (frameIndex_ < 0 || frameIndex_ >= count)
        frameIndex_ = 0;
    // elapsed_ is zeroed on each step, so an update advances at most one step; a 0.5 s hitch still
    // gives only one step.
    if (elapsed_ > kStepSeconds) {
        phase_ += kPhaseStep;
        if (phase_ > 1.0f) {
            frameIndex_ = frameIndex_ + 1 >= count ? 0 : frameIndex_ + 1;
            phase_ = 0;
        }
        elapsed_ = 0;
    }
    // The next frame wraps, so the last frame blends back to the first: with 3 frames, index 2
    // pairs with 0.
    const int next = frameIndex_ + 1 >= count ? 0 : frameIndex_ + 1;
    Interpolate(event->GetFrame(frameIndex_), event->GetFrame(next), phase_);
    // From here on the working frame is current, so a later BindSkeleton and each deformation use
    // the interpolated shape.
    currentFrame_ = workingFrame_.get();
}

void CAnimFrames::Render()
{
    // The deformed frame is drawn only while one exists; RebuildDeformedFrame leaves none when no
    // frame is current.
    if (CMeshFrame *frame = deformedFrame_ ? deformedFrame_.get() : currentFrame_)
        frame->Draw();
    // Only the value 1 draws the skeleton; other non-zero values do not.
    if (drawSkeleton_ == 1)
        if (CObject3D *skeleton = skeleton_.Get())
            skeleton->Render();
}

void CAnimFrames::Dump(CLog *log)
{
    QIM_ASSERT(log);
    if (!log)
        return;
    log->WriteSection("Frames no - %d", GetFramesCount());
    for (const auto &frame : frames_)
        frame->Dump(log);
    log->WriteSection("Events no - %d", GetEventsCount());
    for (const auto &event : events_)
        event->Dump(log);
    log->WriteSection("Motions no - %d", GetMotionsCount());
    for (int i = 0; i < GetMotionsCount(); ++i)
        GetMotion(i)->Dump(log);
}

void CAnimFrames::SetSkeleton(std::unique_ptr<CObject3D> skeleton)
{
    // The owned form hands over the released pointer with true. The reference form below passes
    // false and leaves ownership with the caller.
    skeleton_.Set(skeleton.release(), true);
    BindSkeleton();
}

void CAnimFrames::SetSkeletonRef(CObject3D *skeleton)
{
    skeleton_.Set(skeleton, false);
    BindSkeleton();
}

CObject3D *CAnimFrames::GetVertexJoint(int subset, int vertex) const
{
    if (subset < 0 || size_t(subset) >= joints_.size() || vertex < 0 || size_t(vertex) >= joints_[size_t(subset)].size())
        return nullptr;
    return joints_[size_t(subset)][size_t(vertex)];
}

void CAnimFrames::BindSkeleton()
{
    // Old bindings and the deformed copy are dropped first, so nothing refers to a previous
    // skeleton, even when the new one is null.
    joints_.clear();
    deformedFrame_.reset();
    CObject3D *root = skeleton_.Get();
    if (!root)
        return;
    // The chain: the root, then first children as far as they go.
    std::vector<CObject3D *> walk;
    // The walk is capped at 4096 joints, which also ends a chain whose first-child links loop.
    for (CObject3D *joint = root; joint && walk.size() < 4096;
         joint = joint->GetChildrenCount() > 0 ? joint->GetChild(0) : nullptr)
        walk.push_back(joint);
    // Each joint after the root is placed along the chain, editing the joints in place. After an
    // IK joint it moves to that joint's tip; otherwise it is offset by the previous joint's
    // position, so (0,2,0) after a joint at (1,0,0) becomes (1,2,0). Rotations accumulate in every
    // case.
    for (size_t i = 1; i < walk.size(); ++i) {
        CObject3D *before = walk[i - 1];
        CObject3D *joint = walk[i];
        if (before->GetType() == OBJECT_IK_JOINT)
            joint->SetPosition(static_cast<CIKJoint *>(before)->GetTip());
        else
            joint->SetPosition(joint->GetPosition() + before->GetPosition());
        joint->SetRotation(joint->GetRotation() + before->GetRotation());
    }
    struct Segment {
        CVector3 start, end;
        CObject3D *joint;
        uint32_t colour;
    };
    std::vector<Segment> segments;
    for (CObject3D *joint : walk) {
        // Bones record their chained position and rotation as their rest pose, and
        // RebuildDeformedFrame measures movement from these.
        if (auto *bone = dynamic_cast<CBone *>(joint)) {
            bone->SetRestPosition(joint->GetPosition());
            bone->SetRestDirection(joint->GetRotation());
        }
        segments.push_back({joint->GetPosition(), TipOf(joint), joint, RandomOpaqueColour()});
    }
    // Segments are built even when no frame is current, but vertices are bound only to the current
    // frame, which may be the working frame.
    CMeshFrame *frame = currentFrame_;
    if (!frame)
        return;
    joints_.resize(size_t(frame->GetSubsetsCount()));
    for (int s = 0; s < frame->GetSubsetsCount(); ++s) {
        CVBuffer *buffer = frame->GetSubset(s)->GetDrawnVertices();
        // A subset whose drawn buffer cannot be locked keeps an empty binding list, so
        // GetVertexJoint returns null for its vertices.
        if (!buffer || !UsesPositions(*buffer) || buffer->IsLocked() || !buffer->Lock())
            continue;
        buffer->CreateLinks();
        std::vector<CObject3D *> &links = joints_[size_t(s)];
        links.assign(size_t(buffer->GetVertexCount()), nullptr);
        // Each vertex binds to its nearest segment. A tie keeps the earlier segment, since only a
        // strictly smaller distance replaces the best. A vertex farther than 1e8 from every
        // segment stays unbound.
        for (int32_t v = 0; v < buffer->GetVertexCount(); ++v) {
            const CVector3 p = buffer->GetPosition(v);
            float best = 100000000.0f;
            for (const Segment &segment : segments) {
                const float distance = DistanceToSegment(p, segment.start, segment.end);
                if (distance < best) {
                    best = distance;
                    buffer->SetColor(v, segment.colour);
                    buffer->SetVertexLink(v, segment.joint);
                    links[size_t(v)] = segment.joint;
                }
            }
        }
        buffer->Unlock();
    }
}

void CAnimFrames::RebuildDeformedFrame()
{
    // Rebuilt from scratch on each call as a fresh frame with one subset per source subset. Each
    // new subset is linked to its source's material and owns copies of the vertex and index
    // buffers.
    deformedFrame_.reset();
    CMeshFrame *frame = currentFrame_;
    if (!frame)
        return;
    auto deformed = std::make_unique<CMeshFrame>(GetWorld());
    deformed->SetName(frame->GetName());
    for (int s = 0; s < frame->GetSubsetsCount(); ++s) {
        CSubset *source = frame->GetSubset(s);
        auto subset = std::make_unique<CSubset>(GetWorld());
        subset->AssignMaterialLinked(source->GetMaterial());
        CVBuffer *vertices = source->GetDrawnVertices();
        if (vertices && UsesPositions(*vertices) && !vertices->IsLocked()) {
            std::unique_ptr<CVBuffer> copy = vertices->Clone();
            copy->SetPrimitiveType(vertices->GetPrimitiveType());
            const uint8_t *from = vertices->Lock();
            uint8_t *to = copy->Lock();
            if (from && to) {
                // The raw copy carries every attribute; afterwards only vertices bound to a bone
                // get new positions.
                std::memcpy(to, from, size_t(copy->GetVertexCount()) * size_t(copy->GetStride()));
                // Each vertex follows its joint: turned by how far the joint turned from its rest
                // direction, about the joint's rest position, and carried to where the joint is now.
                for (int32_t v = 0; v < copy->GetVertexCount(); ++v) {
                    CObject3D *joint = GetVertexJoint(s, v);
                    auto *bone = dynamic_cast<CBone *>(joint);
                    if (!bone)
                        continue;
                    // Positions are read from the source buffer, not the copy. For a bone that has
                    // not moved, v becomes (v - rest) + rest, which leaves v where it was.
                    const CMatrix turn = CMatrix::RotationOf(joint->GetRotation() - bone->GetRestDirection());
                    const CVector3 local = vertices->GetPosition(v) - bone->GetRestPosition();
                    copy->SetPosition(v, turn.TransformCoord(local) + joint->GetPosition());
                }
            }
            if (to)
                copy->Unlock();
            if (from)
                vertices->Unlock();
            // Indices are copied one by one into a new buffer that points at the vertex copy. If
            // the source cannot be locked, the copy keeps its size but not the values.
            if (CIBuffer *indices = source->GetIndexBuffer()) {
                std::unique_ptr<CIBuffer> indexCopy = MakeIndexBuffer(GetWorld(), indices->IsUserPointer(),
                                                                      indices->GetIndexCount());
                indexCopy->SetPrimitiveType(indices->GetPrimitiveType());
                if (!indices->IsLocked() && indices->Lock()) {
                    if (indexCopy->Lock()) {
                        for (int32_t i = 0; i < indices->GetIndexCount(); ++i)
                            indexCopy->SetIndex(i, indices->GetIndex(i));
                        indexCopy->Unlock();
                    }
                    indices->Unlock();
                }
                indexCopy->SetVertexBuffer(copy.get());
                subset->SetIndexBuffer(std::move(indexCopy));
            }
            // A subset whose vertices were skipped still gets the draw settings below, but no
            // buffers.
            subset->SetVertexBufferOwned(std::move(copy));
        }
        subset->SetDrawMode(source->GetDrawMode());
        subset->SetShading(source->GetShading());
        subset->SetCull(source->GetCull());
        subset->SetPrimitiveType(source->GetPrimitiveType());
        deformed->AddSubset(std::move(subset));
    }
    deformedFrame_ = std::move(deformed);
}

template <class F> void CAnimFrames::ForEachFrame(F &&apply)
{
    for (const auto &frame : frames_)
        apply(*frame);
    if (workingFrame_)
        apply(*workingFrame_);
}

// Each use defines three members: a setter for every frame, a setter for one frame, and a getter.
// The getter reads subset 0 of the given frame and returns Default for a bad index or a frame with
// no subsets.
#define QIM_FRAME_SETTING(Name, Type, Default)                                                                         \
    void CAnimFrames::Set##Name(Type value)                                                                            \
    {                                                                                                                  \
        ForEachFrame([&](CMeshFrame &frame) { frame.Set##Name(value); });                                              \
    }                                                                                                                  \
    void CAnimFrames::Set##Name(int frame, Type value)                                                                 \
    {                                                                                                                  \
        if (CMeshFrame *target = GetFrame(frame))                                                                      \
            target->Set##Name(value);                                                                                  \
    }                                                                                                                  \
    Type CAnimFrames::Get##Name(int frame) const                                                                       \
    {                                                                                                                  \
        CMeshFrame *target = GetFrame(frame);                                                                          \
        return target && target->GetSubsetsCount() > 0 ? target->Get##Name(0) : Default;                              \
    }

QIM_FRAME_SETTING(Cull, uint8_t, 0)
QIM_FRAME_SETTING(PrimitiveType, uint8_t, 0)
QIM_FRAME_SETTING(DrawMode, uint8_t, 0)
QIM_FRAME_SETTING(Shading, uint8_t, 0)
QIM_FRAME_SETTING(DepthBias, int32_t, 0)
#undef QIM_FRAME_SETTING

void CAnimFrames::SetZWriteOn()
{
    ForEachFrame([](CMeshFrame &frame) { frame.SetZWriteOn(); });
}

void CAnimFrames::SetZWriteOn(int frame)
{
    if (CMeshFrame *target = GetFrame(frame))
        target->SetZWriteOn();
}

void CAnimFrames::SetZWriteOff()
{
    ForEachFrame([](CMeshFrame &frame) { frame.SetZWriteOff(); });
}

void CAnimFrames::SetZWriteOff(int frame)
{
    if (CMeshFrame *target = GetFrame(frame))
        target->SetZWriteOff();
}

int32_t CAnimFrames::GetZWrite(int frame) const
{
    CMeshFrame *target = GetFrame(frame);
    return target && target->GetSubsetsCount() > 0 ? target->GetZWrite(0) : 0;
}

void CAnimFrames::BuildPolygonLists()
{
    ForEachFrame([](CMeshFrame &frame) { frame.BuildPolygonLists(); });
}

// Polygon lists come from the current frame, which is the working frame once an event has
// animated.
int CAnimFrames::GetPolygonListsCount() const { return currentFrame_ ? currentFrame_->GetPolygonListsCount() : 0; }

const CPolygonSet *CAnimFrames::GetPolygonList(int index) const
{
    return currentFrame_ ? currentFrame_->GetPolygonList(index) : nullptr;
}

std::unique_ptr<CAnimFrames> ReadAnimFrames(CWorldBase *world, std::FILE *file, bool *complete)
{
    auto frames = std::make_unique<CAnimFrames>(world);
    if (complete)
        *complete = false;
    if (!file)
        return frames;
    CBinaryReader in(file);
    uint16_t count = 0;
    // A section is read only while everything before it was read whole, so one failure stops all
    // later reads. Each count is 16 bits, so a section holds at most 65535 items.
    bool whole = in.ReadU16(count);
    for (uint16_t i = 0; whole && i < count; ++i) {
        std::unique_ptr<CMeshFrame> frame = CMeshFrame::ReadRecord(world, in);
        if (!frame)
            whole = false;
        else
            frames->AddFrame(std::move(frame));
    }
    whole = whole && in.ReadU16(count);
    for (uint16_t i = 0; whole && i < count; ++i) {
        std::unique_ptr<CMeshEvent> event = CMeshEvent::ReadRecord(in);
        if (!event)
            whole = false;
        else
            frames->AddEvent(std::move(event));
    }
    whole = whole && in.ReadU16(count);
    for (uint16_t i = 0; whole && i < count; ++i) {
        // Motion records are read through their own reader on the same file.
        std::unique_ptr<CMotion> motion = ReadMotionRecord(file);
        if (!motion)
            whole = false;
        else
            frames->AddMotion(std::move(motion));
    }
    if (complete)
        *complete = whole;
    // Link the events; entries naming frames that were not read are dropped.
    for (int e = 0; e < frames->GetEventsCount(); ++e) {
        CMeshEvent *event = frames->GetEvent(e);
        // i advances only when an entry is kept, because removing one shifts the next entry into
        // slot i.
        for (int i = 0; i < event->GetFrameIndexCount();) {
            const int32_t index = event->GetFrameIndex(i);
            if (index >= 0 && index < frames->GetFramesCount()) {
                event->LinkFrame(frames->GetFrame(index));
                ++i;
            } else {
                event->RemoveFrameIndex(i);
            }
        }
    }
    // Prepare clones frame 0 as the working frame here. LoadAnimFrames calls it again, which
    // updates the frames once more but clones nothing new.
    frames->Prepare();
    return frames;
}

std::unique_ptr<CAnimFrames> LoadAnimFramesFile(CWorldBase *world, const std::string &path)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    // A file that cannot be opened gives an empty, unprepared set; LoadAnimFrames then prepares
    // it.
    if (!file)
        return std::make_unique<CAnimFrames>(world);
    return ReadAnimFrames(world, file.get());
}

std::unique_ptr<CAnimFrames> LoadAnimFrames(CWorldBase &world, const char *name, const void *)
{
    // A null name resolves as an empty name.
    std::unique_ptr<CAnimFrames> frames = LoadAnimFramesFile(&world, world.ResolvePath(name ? name : "", kResObject, true));
    frames->Prepare();
    return frames;
}

bool WriteAnimFrames(CAnimFrames &frames, std::FILE *file)
{
    // Counts are checked before any write because each count field holds only 16 bits.
    constexpr int kMaxCount = std::numeric_limits<uint16_t>::max();
    if (!file || frames.GetFramesCount() > kMaxCount || frames.GetEventsCount() > kMaxCount ||
        frames.GetMotionsCount() > kMaxCount)
        return false;
    CBinaryWriter out(file);
    bool ok = true;
    out.WriteU16(uint16_t(frames.GetFramesCount()));
    for (int i = 0; i < frames.GetFramesCount(); ++i)
        ok = frames.GetFrame(i)->WriteRecord(out) && ok;
    out.WriteU16(uint16_t(frames.GetEventsCount()));
    for (int i = 0; i < frames.GetEventsCount(); ++i)
        frames.GetEvent(i)->WriteRecord(out);
    out.WriteU16(uint16_t(frames.GetMotionsCount()));
    for (int i = 0; i < frames.GetMotionsCount(); ++i)
        ok = out.Ok() && WriteMotionRecord(file, *frames.GetMotion(i)) && ok;
    return ok && out.Ok();
}

bool SaveAnimFramesFile(CAnimFrames &frames, const std::string &path)
{
    constexpr int kMaxCount = std::numeric_limits<uint16_t>::max();
    if (frames.GetFramesCount() > kMaxCount || frames.GetEventsCount() > kMaxCount ||
        frames.GetMotionsCount() > kMaxCount)
        return false;
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "wb");
    if (!file)
        return false;
    const bool written = WriteAnimFrames(frames, file.get());
    // The flush result counts too, so buffered data that fails to reach the file makes the save
    // return false.
    return std::fflush(file.get()) == 0 && written;
}
