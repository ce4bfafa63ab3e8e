#pragma once
// CMeshEvent: a named sequence of frames of a frame set (one animation of a model).

#include "foundation/qim_named.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBinaryReader;
class CBinaryWriter;
class CLog;
class CMeshFrame;

class CMeshEvent : public CNamed {
public:
    CMeshEvent() = default;
    explicit CMeshEvent(const std::string &name) : CNamed(name) {}
    ~CMeshEvent() override = default;

    // Appends the frame and its index.
    void AddFrame(CMeshFrame *frame, int32_t index);
    // Appends an index only; the reader links the frames afterwards.
    void AddFrameIndex(int32_t index) { indices_.push_back(index); }
    int32_t GetFrameIndex(int i) const;
    int GetFrameIndexCount() const { return int(indices_.size()); }
    // Appends a frame for the next entry of the index list (the reader's linking).
    void LinkFrame(CMeshFrame *frame) { frames_.push_back(frame); }
    // Removes entry i of the index list (a frame that does not exist).
    void RemoveFrameIndex(int i);
    // The number of linked frames.
    int GetFramesCount() const { return int(frames_.size()); }
    CMeshFrame *GetFrame(int i) const;
    void SelectFrame(int i);
    CMeshFrame *GetCurrentFrame() const { return current_; }

    void Dump(CLog *log) override;

    // Record: name length and bytes, then the linked frame count and that many indices.
    void WriteRecord(CBinaryWriter &out) const;
    // The indices read are not yet linked to frames.
    static std::unique_ptr<CMeshEvent> ReadRecord(CBinaryReader &in);

private:
    std::vector<int32_t> indices_;
    std::vector<CMeshFrame *> frames_;
    CMeshFrame *current_ = nullptr;
};
