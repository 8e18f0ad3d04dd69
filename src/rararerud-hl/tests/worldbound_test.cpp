/*
 * Compiles small scenes built with the scene helpers and compares the resulting boxes with
 * hand-worked corners. Most tests go through bound_of, which compiles a scene and takes out its
 * WorldBound, then through expect_bound for the whole box or expect_view for the box of moving
 * bodies. The tests share no state. The last one calls compile_key_frames directly and needs no
 * scene.
 */
#include "test_support/world_scene.hpp"

#include <rararerud_hl/compile/linktree/keyframes.hpp>
#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/model/keyframe.hpp>

#include <gtest/gtest.h>

namespace {

using namespace rararerud_hl::testing;
using rararerud_hl::model::WorldBound;

// The world is taken by value, so a test can compile it, change one setting and compile it again.
// The bound is returned by value too, since the compiled world is a temporary.
WorldBound bound_of(tsd::World world) {
    return compile_world(std::move(world)).components().get<WorldBound>();
}

// isApprox compares whole vectors relative to their norms, not entry by entry.
void expect_bound(const WorldBound& bound, const Eigen::Vector3f& min, const Eigen::Vector3f& max) {
    EXPECT_TRUE(bound.min.isApprox(min, 1e-5f)) << bound.min.transpose();
    EXPECT_TRUE(bound.max.isApprox(max, 1e-5f)) << bound.max.transpose();
}

TEST(CompileWorldBound, ASceneWithoutCollidersAtTheOriginGetsTheUnitBox) {
    expect_bound(bound_of(world_of({body(link("post"))})), Eigen::Vector3f::Constant(-0.5f),
                 Eigen::Vector3f::Constant(0.5f));
}

TEST(CompileWorldBound, AFarColliderStillReachesTheOrigin) {
    // The sphere alone spans 9 to 11 in x; the origin pulls the lower corner to 0. In y and z the
    // radius gives -1 to 1.
    expect_bound(bound_of(world_of({body(with_sphere(at(link("far"), Eigen::Vector3f(10, 0, 0)), "s", 1.0f))})),
                 Eigen::Vector3f(0, -1, -1), Eigen::Vector3f(11, 1, 1));
}

// The first link's origin counts like any other: it is not the world's.
TEST(CompileWorldBound, TheFirstBaseLinkAwayFromTheOriginIsInside) {
    // Height runs from the origin to the link, 0 to 5. The flat x and y axes are widened to length
    // 1, giving ±0.5.
    expect_bound(bound_of(world_of({body(at(link("first"), Eigen::Vector3f(0, 0, 5)))})),
                 Eigen::Vector3f(-0.5f, -0.5f, 0.0f), Eigen::Vector3f(0.5f, 0.5f, 5.0f));
}

// A ground plane, however long its drawn strip, is left to the bodies standing on it.
TEST(CompileWorldBound, APlaneOfAnySizeIsLeftOut) {
    const auto strip = geom(ShapeType::Plane, {100.0f, 0.8f, 0.5f}, Eigen::Vector3f(98, 0, 0), "ground");
    auto ground = with_geom(link("ground"), strip);
    auto runner = with_sphere(at(link("runner"), Eigen::Vector3f(0, 0, 1)), "s", 0.25f);
    // The sphere reaches only ±0.25 in x and y, so both are widened to ±0.5. Its top is 1 + 0.25 =
    // 1.25, and the origin supplies the bottom at 0.
    expect_bound(bound_of(world_of({body(std::move(ground)), body(std::move(runner))})), Eigen::Vector3f(-0.5f, -0.5f, 0.0f),
                 Eigen::Vector3f(0.5f, 0.5f, 1.25f));
}

TEST(CompileWorldBound, TheSceneStatisticReplacesCentreAndExtent) {
    auto world = world_of({body(with_sphere(at(link("far"), Eigen::Vector3f(10, 0, 0)), "s", 1.0f))});
    world.statistic.center = std::array<float, 3>{1, 2, 3};
    // The computed box runs from (0, -1, -1) to (11, 1, 1), so its half sizes 5.5, 1 and 1 are
    // kept around the new centre.
    expect_bound(bound_of(world), Eigen::Vector3f(1 - 5.5f, 1, 2), Eigen::Vector3f(1 + 5.5f, 3, 4));
    // The extent counts as a half size: 1 ± 4 gives -3 and 5 in x.
    world.statistic.extent = std::array<float, 3>{4, 4, 4};
    expect_bound(bound_of(world), Eigen::Vector3f(-3, -2, -1), Eigen::Vector3f(5, 6, 7));
}

void expect_view(const WorldBound& bound, const Eigen::Vector3f& min, const Eigen::Vector3f& max) {
    EXPECT_TRUE(bound.view_min.isApprox(min, 1e-5f)) << bound.view_min.transpose();
    EXPECT_TRUE(bound.view_max.isApprox(max, 1e-5f)) << bound.view_max.transpose();
}

// What stands still (a post, a ground strip far off, the origin, the scene's
// declared extent) is left out of the view: the bodies that move are framed.
TEST(CompileWorldBound, TheViewBoxHoldsTheBodiesThatMove) {
    const auto strip = geom(ShapeType::Plane, {100.0f, 0.8f, 0.5f}, Eigen::Vector3f(98, 0, 0), "ground");
    auto ground = with_sphere(at(with_geom(link("ground"), strip), Eigen::Vector3f(-4, 2, 0)), "post", 0.1f);
    auto runner = with_sphere(at(link("runner"), Eigen::Vector3f(1, 0, 0.5)), "torso", 0.2f);
    // The hinge alone makes this body a moving one, although it is not a free body.
    auto swing = with_sphere(at(with_joint(link("swing"), "hinge", JointType::Revolute, Eigen::Vector3f::UnitY()),
                                Eigen::Vector3f(3, 0, 1)),
                             "bob", 0.01f);
    auto world = world_of({body(std::move(ground)), free_body(std::move(runner)), body(std::move(swing))});
    world.statistic.extent = std::array<float, 3>{2, 2, 2};
    const WorldBound bound = bound_of(world);
    // The torso gives the lower corner, 1 - 0.2, 0 - 0.2 and 0.5 - 0.2; the bob gives the upper x
    // and z, 3.01 and 1.01.
    expect_view(bound, Eigen::Vector3f(0.8f, -0.2f, 0.3f), Eigen::Vector3f(3.01f, 0.2f, 1.01f));
    // Only the extent is declared, so the centre still comes from the colliders, the fixed post
    // included: in x it is (-4.1 + 3.01) / 2 = -0.545, which ± 2 gives -2.545 and 1.455.
    expect_bound(bound, Eigen::Vector3f(-2, -2, -2) + (Eigen::Vector3f(-4.1f, -0.2f, -0.1f) + Eigen::Vector3f(3.01f, 2.1f, 1.01f)) / 2,
                 Eigen::Vector3f(2, 2, 2) + (Eigen::Vector3f(-4.1f, -0.2f, -0.1f) + Eigen::Vector3f(3.01f, 2.1f, 1.01f)) / 2);
    // Nothing moving: the view is the whole box.
    const WorldBound still = bound_of(world_of({body(with_sphere(at(link("post"), Eigen::Vector3f(3, 0, 0)), "s", 1.0f))}));
    expect_view(still, still.min, still.max);
}

TEST(CompileKeyFrames, ALaterKeyFrameOfTheSameNameWins) {
    std::vector<tsd::keyframe::Keyframe> frames(3);
    frames[0].name = "home";
    frames[2].name = "home";
    // This makes the two frames of one name differ, so the list comparison below would notice a
    // swap or a merge.
    frames[2].dof_pos = {1.0f};
    const auto compiled = rararerud_hl::compile::linktree::compile_key_frames(frames);
    // All three frames stay in their places, so the index stored under a name, here 2, points into
    // this list.
    EXPECT_EQ(compiled.keyframes, frames);
    EXPECT_EQ(compiled.names.size(), 1u);
    EXPECT_EQ(compiled.names.at("home"), 2u);
}

}  // namespace
