#pragma once
// CBspTree: binary space partitioning of a polygon set into convex leaves.

#include "geometry/qim_polyset.h"

#include <memory>
#include <vector>

class CLog;

class CBspNode {
public:
    bool IsLeaf() const { return leaf_; }
    // The splitter's plane (meaningless for a leaf).
    const CPlane &GetPlane() const { return plane_; }
    // The polygons that reached this node (for a leaf: its convex set).
    const CPolygonSet &GetPolygons() const { return *polygons_; }
    const CBspNode *GetFront() const { return front_.get(); }
    const CBspNode *GetBack() const { return back_.get(); }
    const CBoundingBox &GetBoundingBox() const { return box_; }

private:
    friend class CBspBuilder;

    bool leaf_ = false;
    CPlane plane_;
    std::unique_ptr<CPolygonSet> polygons_ = std::make_unique<CPolygonSet>();
    std::unique_ptr<CBspNode> front_;
    std::unique_ptr<CBspNode> back_;
    CBoundingBox box_;
};

class CBspTree {
public:
    virtual ~CBspTree() = default;
    virtual void Dump(CLog *log) const;

    const CBspNode *GetRoot() const { return root_.get(); }
    int GetLeavesCount() const { return static_cast<int>(leaves_.size()); }
    const CBspNode *GetLeaf(int index) const;
    int GetNodesCount() const { return nodesCount_; }
    int GetPlanesCount() const { return planesCount_; }
    // Polygons held by all leaves together.
    int GetLeavesFacesCount() const;

private:
    friend class CBspBuilder;

    std::unique_ptr<CBspNode> root_;
    std::vector<const CBspNode *> leaves_;
    int nodesCount_ = 0;
    int planesCount_ = 0;
};

// Builds the tree over a copy of the set. Progress notes go to the debugger output.
std::unique_ptr<CBspTree> BuildBsp(const CPolygonSet &polygons);
