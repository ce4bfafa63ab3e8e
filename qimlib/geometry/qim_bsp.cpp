/*
 * Builds a binary space partitioning tree from a polygon set. BuildBsp makes a builder, and Build
 * puts the root node and a copy of the set on a work stack. Process takes one item at a time: the
 * node becomes a leaf when no splitter qualifies or the depth limit is reached. Otherwise the set
 * is divided by the chosen polygon's plane into front and back sets, with whole polygons cloned
 * and split pieces triangulated, and a child node is pushed for each side that is not empty. tree_
 * is set only while Build runs, and every node keeps the set that reached it.
 */
#include "geometry/qim_bsp.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "platform/system/qim_assert.h"

#include <cstdlib>
#include <utility>

namespace {

// A path this deep means the splits stopped making progress (rounding); the node becomes a leaf.
constexpr int kMaxDepth = 4096;

} // namespace

class CBspBuilder {
public:
    std::unique_ptr<CBspTree> Build(const CPolygonSet &polygons);

private:
    // One node still to fill: the node, the polygons that reached it (owned until they are handed
    // to the node), and its distance from the root.
    struct Work {
        CBspNode *node;
        std::unique_ptr<CPolygonSet> set;
        int depth;
    };

    static int ChooseSplitter(const CPolygonSet &set);
    void Process(Work work);

    // Points at the tree under construction only during Build; Process adds counts and leaves
    // through it.
    CBspTree *tree_ = nullptr;
    std::vector<Work> pending_;
};

namespace {

// Where a polygon goes when the set is divided by `plane` (the splitter's facing decides for
// polygons lying in the plane).
void SidesReached(const CPlane &plane, const CPolygon &polygon, CPlane::Side side, bool &front, bool &back)
{
    // The two flags accumulate over every polygon of the set, so this only sets them and never
    // clears them.
    switch (side) {
    // A coplanar polygon reaches front when its normal points the splitter's way (positive dot
    // product), back otherwise; Process sorts coplanar polygons by the same rule.
    case CPlane::kOn:
        (polygon.GetPlane().GetNormal().Dot(plane.GetNormal()) > 0 ? front : back) = true;
        break;
    case CPlane::kFront:
        front = true;
        break;
    case CPlane::kBehind:
        back = true;
        break;
    // A spanning polygon reaches a side only when CountSplitVertices gives more than two vertices
    // there, the same bound Process uses before it keeps a split piece.
    default: {
        int frontCount = 0, backCount = 0;
        polygon.CountSplitVertices(plane, frontCount, backCount);
        front = front || frontCount > 2;
        back = back || backCount > 2;
        break;
    }
    }
}

} // namespace

// The most balanced splitter: |front - back| smallest, the first one on ties. Only polygons
// whose plane leaves something on both sides qualify: a splitter with everything on one side
// would hand the same set down again without end. -1 when none qualifies.
int CBspBuilder::ChooseSplitter(const CPolygonSet &set)
{
    // A set that IsConvexSet accepts becomes a leaf without any scoring.
    if (set.IsConvexSet())
        return -1;
    int best = -1;
    int bestScore = 0;
    for (int i = 0; i < set.GetCount(); ++i) {
        const CPolygon &p = *set.GetPolygon(i);
        // A polygon with fewer than three vertices or a degenerate plane gives no plane to split
        // by.
        if (p.GetVertexCount() < 3 || p.GetPlane().IsDegenerate())
            continue;
        int front = 0, back = 0;
        bool reachesFront = false, reachesBack = false;
        for (int j = 0; j < set.GetCount(); ++j) {
            const CPolygon &q = *set.GetPolygon(j);
            const CPlane::Side side = p.GetPlane().ClassifyPolygon(q);
            // The candidate itself takes part in the reach test, but it is left out of the balance
            // counts below.
            SidesReached(p.GetPlane(), q, side, reachesFront, reachesBack);
            if (j == i)
                continue;
            switch (side) {
            case CPlane::kOn:
            // Coplanar polygons count as front in the score whatever their facing, and spanning
            // polygons count on neither side, unlike in the reach test.
            case CPlane::kFront: ++front; break;
            case CPlane::kBehind: ++back; break;
            default: break;
            }
        }
        if (!reachesFront || !reachesBack)
            continue;
        const int score = std::abs(front - back);
        // Only a strictly smaller score replaces the best, so the first of equal scores wins; e.g.
        // scores 3, 1, 1 choose index 1.
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

std::unique_ptr<CBspTree> CBspBuilder::Build(const CPolygonSet &polygons)
{
    auto tree = std::make_unique<CBspTree>();
    tree_ = tree.get();
    tree->root_ = std::make_unique<CBspNode>();
    tree->nodesCount_ = 1;
    // The caller's set is copied, so the tree owns every polygon it holds.
    auto set = std::make_unique<CPolygonSet>(polygons);
    tree->root_->box_ = set->GetBoundingBox();
    // Depth first, front before back, without recursion on the call stack.
    pending_.push_back({tree->root_.get(), std::move(set), 0});
    // Each item popped may push up to two children, and the loop ends when the stack is empty.
    while (!pending_.empty()) {
        Work work = std::move(pending_.back());
        pending_.pop_back();
        Process(std::move(work));
    }
    tree_ = nullptr;
    return tree;
}

void CBspBuilder::Process(Work work)
{
    CBspNode &node = *work.node;
    const CPolygonSet &set = *work.set;
    DebugPrint("Polygons in set = %d\n", set.GetCount());

    // Past kMaxDepth no splitter is chosen, which ends the descent even when splits still qualify.
    const int splitterIndex = work.depth < kMaxDepth ? ChooseSplitter(set) : -1;
    if (splitterIndex < 0) {
        DebugPrint("leaf found! Polys at leaf = %d\n", set.GetCount());
        node.leaf_ = true;
        // The leaf takes ownership of its set, and leaves_ lists leaves in the order they are
        // finished, front subtrees first.
        node.polygons_ = std::move(work.set);
        tree_->leaves_.push_back(&node);
        return;
    }

    const CPolygon &splitter = *set.GetPolygon(splitterIndex);
    const CPlane plane = splitter.GetPlane();
    DebugPrint("Vertices no = %d\n", splitter.GetVertexCount());
    node.plane_ = plane;
    ++tree_->planesCount_;

    auto front = std::make_unique<CPolygonSet>();
    auto back = std::make_unique<CPolygonSet>();
    for (int i = 0; i < set.GetCount(); ++i) {
        const CPolygon &q = *set.GetPolygon(i);
        switch (plane.ClassifyPolygon(q)) {
        // Same facing rule as SidesReached, so the sides filled here agree with what
        // ChooseSplitter tested.
        case CPlane::kOn:
            (q.GetPlane().GetNormal().Dot(plane.GetNormal()) > 0 ? front : back)->Add(q.Clone());
            break;
        case CPlane::kFront:
            front->Add(q.Clone());
            break;
        case CPlane::kBehind:
            back->Add(q.Clone());
            break;
        default: {
            CPolygon frontPart, backPart;
            // Pieces with fewer than three vertices are dropped; each kept piece is triangulated
            // and its triangles are moved into that side's set.
            q.Split(plane, frontPart, backPart);
            DebugPrint("Vertices at divided poly = %d\n", splitter.GetVertexCount());
            DebugPrint("Vertices at front poly = %d\n", frontPart.GetVertexCount());
            DebugPrint("Vertices at back poly  = %d\n", backPart.GetVertexCount());
            if (frontPart.GetVertexCount() > 2)
                front->MoveFrom(*Triangulate(frontPart));
            if (backPart.GetVertexCount() > 2)
                back->MoveFrom(*Triangulate(backPart));
            break;
        }
        }
    }
    DebugPrint("Polygons at front node = %d\n", front->GetCount());
    DebugPrint("Polygons at back node  = %d\n", back->GetCount());
    // An interior node keeps its whole input set, because the children's sets were built from
    // clones and split pieces.
    node.polygons_ = std::move(work.set);

    // Pushed back first so that the front subtree is finished first.
    if (back->GetCount() > 0) {
        node.back_ = std::make_unique<CBspNode>();
        node.back_->box_ = back->GetBoundingBox();
        ++tree_->nodesCount_;
        // Children are one level deeper, which is what kMaxDepth counts.
        pending_.push_back({node.back_.get(), std::move(back), work.depth + 1});
    }
    if (front->GetCount() > 0) {
        node.front_ = std::make_unique<CBspNode>();
        node.front_->box_ = front->GetBoundingBox();
        ++tree_->nodesCount_;
        pending_.push_back({node.front_.get(), std::move(front), work.depth + 1});
    }
}

std::unique_ptr<CBspTree> BuildBsp(const CPolygonSet &polygons)
{
    CBspBuilder builder;
    return builder.Build(polygons);
}

const CBspNode *CBspTree::GetLeaf(int index) const
{
    // Leaf indices follow the order in which Process finished the leaves.
    QIM_ASSERT(index >= 0 && index < GetLeavesCount());
    return leaves_[static_cast<size_t>(index)];
}

int CBspTree::GetLeavesFacesCount() const
{
    int faces = 0;
    // A count of polygons, so a split polygon counts once for each triangle that was kept.
    for (const CBspNode *leaf : leaves_)
        faces += leaf->GetPolygons().GetCount();
    return faces;
}

void CBspTree::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    log->WriteSection("Planes");
    log->WriteLine("Count  = %d", planesCount_);
    log->WriteSection("Nodes");
    log->WriteLine("Count  = %d", nodesCount_);
    log->WriteSection("Leaves");
    log->WriteLine("Leaves Count = %d", GetLeavesCount());
    log->WriteLine("Leaves Faces Count = %d", GetLeavesFacesCount());
}
