#include "geometry/qim_polyset.h"
#include "world3d/qim_object3d.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A collision mesh of given polygon lists.
class CWalls : public CObject3D {
public:
    explicit CWalls(CWorldBase *world) : CObject3D(world, OBJECT_SHAPE) {}
    int GetPolygonListsCount() const override { return int(lists.size()); }
    const CPolygonSet *GetPolygonList(int index) const override { return lists[size_t(index)].get(); }

    // One polygon through the corners, in the first list.
    void AddSquare(std::vector<CVector3> corners)
    {
        auto polygon = std::make_unique<CPolygon>();
        for (const CVector3 &c : corners)
            polygon->AddVertex(c);
        if (lists.empty())
            lists.push_back(std::make_unique<CPolygonSet>());
        lists.back()->Add(std::move(polygon));
    }
    std::vector<std::unique_ptr<CPolygonSet>> lists;
};

} // namespace

TEST(Body, CrossingAPlaneCancelsTheStepAndReflectsTheMotion)
{
    CFrameWorld world(0.5f);
    CWalls floor(&world);
    floor.AddSquare({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}); // the plane y = 0
    ASSERT_NEAR(std::fabs(floor.GetPolygonList(0)->GetPolygon(0)->GetPlane().GetNormal().y), 1.0f, 1e-6f);

    CNullObject ball(&world);
    ball.SetPosition(0, 1, 0);
    ball.SetVelocity({1, -4, 0});
    ball.SetAcceleration({0, -2, 0});
    ball.PhysicsStep(); // would end at y = -1.5, below the floor
    ASSERT_LT(ball.GetProposedPosition().y, 0.0f);
    ball.CollideAndSlide(floor);
    ball.Commit();
    EXPECT_EQ(ball.GetPosition(), CVector3(0, 1, 0)); // the step is cancelled
    EXPECT_FLOAT_EQ(ball.GetVelocity().x, 1.0f);
    EXPECT_FLOAT_EQ(ball.GetVelocity().y, 5.0f); // -5 after the step, turned upwards
    EXPECT_FLOAT_EQ(ball.GetAcceleration().y, 2.0f);

    // Next frame it moves away from the floor undisturbed.
    ball.PhysicsStep();
    ball.CollideAndSlide(floor);
    ball.Commit();
    EXPECT_GT(ball.GetPosition().y, 1.0f);
}

TEST(Body, NoCrossingLeavesTheStepAlone)
{
    CFrameWorld world(1.0f);
    CWalls walls(&world);
    walls.AddSquare({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
    struct Case {
        CVector3 from;
        CVector3 velocity;
    } cases[] = {
        {{0, 2, 0}, {0, -1, 0}}, // ends exactly on the plane: no crossing
        {{0, 2, 0}, {0, 1, 0}},  // moves away
        {{0, 0, 0}, {0, -1, 0}}, // starts on the plane
    };
    for (const Case &c : cases) {
        CNullObject body(&world);
        body.SetPosition(c.from);
        body.SetVelocity(c.velocity);
        body.PhysicsStep();
        const CVector3 proposed = body.GetProposedPosition();
        body.CollideAndSlide(walls);
        EXPECT_EQ(body.GetProposedPosition(), proposed);
        EXPECT_EQ(body.GetVelocity(), c.velocity);
    }
}

TEST(Body, MeshWithoutPolygonsNeverCollides)
{
    CFrameWorld world(1.0f);
    CNullObject empty(&world);
    CNullObject body(&world);
    body.SetVelocity({0, -5, 0});
    body.PhysicsStep();
    body.CollideAndSlide(empty);
    body.Commit();
    EXPECT_EQ(body.GetPosition(), CVector3(0, -5, 0));
}
