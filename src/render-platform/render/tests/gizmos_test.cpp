/*
 * Draws gizmo shapes on the CPU and checks the segments they leave behind, with no renderer or
 * device involved. Shapes are drawn through a group obtained from a Gizmos store, and the tests
 * read the result back from the store's lines(). Segments pile up until clear(), so a test that
 * measures several shapes clears between them and goes on drawing through the same group. Counts,
 * positions and per-group style are tested separately, and some checks rely on the order in which
 * segments were added.
 */
#include <render_platform/render/gizmos.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace render_platform::render {
namespace {

const Eigen::Vector4f kWhite(1, 1, 1, 1);

TEST(Gizmos, ShapesAreTheirSegments) {
    struct Case {
        const char* name;
        // A plain function pointer accepts these lambdas because they capture nothing; kWhite is a
        // namespace constant, so it needs no capture.
        void (*draw)(GizmoGroup&);
        std::size_t segments;
    };
    const Case cases[] = {
        {"line", [](GizmoGroup& g) { g.line({0, 0, 0}, {1, 0, 0}, kWhite); }, 1},
        {"arrow", [](GizmoGroup& g) { g.arrow({0, 0, 0}, {0, 0, 2}, kWhite); }, 5},
        {"circle", [](GizmoGroup& g) { g.circle({0, 0, 0}, {0, 1, 0}, 1.0f, kWhite, 24); }, 24},
        {"sphere", [](GizmoGroup& g) { g.sphere({0, 0, 0}, Eigen::Quaternionf::Identity(), 1.0f, kWhite, 16); }, 48},
        {"cuboid", [](GizmoGroup& g) { g.cuboid({0, 0, 0}, Eigen::Quaternionf::Identity(), {1, 2, 3}, kWhite); }, 12},
        {"grid", [](GizmoGroup& g) { g.grid({0, 0, 0}, Eigen::Quaternionf::Identity(), 3, 2, 0.5f, kWhite); }, 4 + 3},
        {"arrow with its tip", [](GizmoGroup& g) { g.arrow({0, 0, 0}, {0, 0, 2}, kWhite, 0.1f); }, 5},
        {"polyline", [](GizmoGroup& g) {
             // Four points joined in turn give three segments; a line closing the loop would make
             // four and fail the count.
             const Eigen::Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
             g.polyline(points, kWhite);
         }, 3},
        {"ellipse", [](GizmoGroup& g) { g.ellipse({0, 0, 0}, Eigen::Quaternionf::Identity(), 1.0f, 2.0f, kWhite, 20); }, 20},
        {"cylinder", [](GizmoGroup& g) { g.cylinder({0, 0, 0}, Eigen::Quaternionf::Identity(), 1.0f, 2.0f, kWhite, 5); }, 2 * 32 + 5},
        {"capsule", [](GizmoGroup& g) { g.capsule({0, 0, 0}, Eigen::Quaternionf::Identity(), 1.0f, 2.0f, kWhite, 5); }, 2 * 32 + 5 + 4 * 16},
    };
    for (const Case& c : cases) {
        // A fresh store per case, so the count holds that shape's segments alone.
        Gizmos gizmos;
        GizmoGroup group = gizmos.group();
        c.draw(group);
        EXPECT_EQ(gizmos.lines().size(), c.segments) << c.name;
    }
}

TEST(Gizmos, ShapesLieWhereTheySay) {
    Gizmos gizmos;
    GizmoGroup group = gizmos.group();
    const Eigen::Vector3f centre(1, 2, 3);
    // The normal is deliberately usable at any length: (1, 1, 0) is about 1.41 long, yet the
    // radius must still come out as 0.5.
    group.circle(centre, {1, 1, 0}, 0.5f, kWhite, 12);
    for (const GizmoPrimitive& p : gizmos.lines()) {
        EXPECT_NEAR((p.start - centre).norm(), 0.5f, 1e-5f);
        EXPECT_NEAR((p.start - centre).dot(Eigen::Vector3f(1, 1, 0).normalized()), 0.0f, 1e-5f);
    }
    gizmos.clear();
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized()));
    group.cuboid(centre, turn, {1, 2, 3}, kWhite);
    for (const GizmoPrimitive& p : gizmos.lines()) {
        // Undoing the turn puts the corners at (±1, ±2, ±3), so the sizes given to cuboid are half
        // extents.
        const Eigen::Vector3f local = turn.inverse() * (p.start - centre);
        EXPECT_NEAR(std::abs(local.x()), 1.0f, 1e-5f);
        EXPECT_NEAR(std::abs(local.y()), 2.0f, 1e-5f);
        EXPECT_NEAR(std::abs(local.z()), 3.0f, 1e-5f);
        // Every edge is parallel to one axis of the box: its length is 2, 4 or 6.
        const float length = (p.end - p.start).norm();
        // A face diagonal, such as sqrt(4 + 16) = 4.47, matches none of the three lengths and
        // fails.
        EXPECT_TRUE(std::abs(length - 2) < 1e-4f || std::abs(length - 4) < 1e-4f || std::abs(length - 6) < 1e-4f) << length;
    }
    gizmos.clear();
    group.arrow({0, 0, 0}, {0, 0, 2}, kWhite);
    EXPECT_EQ(gizmos.lines()[0].end, Eigen::Vector3f(0, 0, 2));
    // Segment 0 is the shaft; the rest start at its end and reach back 0.4 when no tip length is
    // given, to z = 1.6.
    for (std::size_t i = 1; i < gizmos.lines().size(); ++i) {
        EXPECT_EQ(gizmos.lines()[i].start, Eigen::Vector3f(0, 0, 2));
        EXPECT_NEAR(gizmos.lines()[i].end.z(), 1.6f, 1e-5f);
    }
}

TEST(Gizmos, AGroupKeepsItsConfigurationAcrossFrames) {
    Gizmos gizmos;
    gizmos.config("dashed") = GizmoGroupConfig{3.0f, GizmoLineStyle::dashed};
    gizmos.group("dashed").line({0, 0, 0}, {1, 0, 0}, kWhite);
    gizmos.group().line({0, 0, 0}, {1, 0, 0}, kWhite);
    // Drops the first two lines but not the "dashed" settings, so two lines remain below, in
    // drawing order.
    gizmos.clear();
    gizmos.group("dashed").line({0, 0, 0}, {1, 0, 0}, kWhite);
    gizmos.group("other").line({0, 0, 0}, {1, 0, 0}, kWhite);
    ASSERT_EQ(gizmos.lines().size(), 2u);
    EXPECT_EQ(gizmos.lines()[0].size, 3.0f);
    EXPECT_EQ(gizmos.lines()[0].style, GizmoLineStyle::dashed);
    EXPECT_EQ(gizmos.lines()[1].size, 1.0f);
    EXPECT_EQ(gizmos.lines()[1].style, GizmoLineStyle::solid);
}

TEST(Gizmos, RoundShapesKeepTheirSizes) {
    Gizmos gizmos;
    GizmoGroup group = gizmos.group();
    const Eigen::Vector3f centre(1, -2, 0.5f);
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1, -1, 2).normalized()));
    group.ellipse(centre, turn, 0.5f, 1.5f, kWhite, 16);
    for (const GizmoPrimitive& p : gizmos.lines()) {
        const Eigen::Vector3f local = turn.inverse() * (p.start - centre);
        EXPECT_NEAR(std::pow(local.x() / 0.5f, 2.0f) + std::pow(local.y() / 1.5f, 2.0f), 1.0f, 1e-4f);
        EXPECT_NEAR(local.z(), 0.0f, 1e-5f);
    }
    // A capsule's points lie at its radius from the segment between its end centres.
    for (const bool capsule : {false, true}) {
        gizmos.clear();
        if (capsule) {
            group.capsule(centre, turn, 0.25f, 1.0f, kWhite, 5);
        } else {
            group.cylinder(centre, turn, 0.25f, 1.0f, kWhite, 5);
        }
        float highest = 0.0f;
        for (const GizmoPrimitive& p : gizmos.lines()) {
            for (const Eigen::Vector3f& point : {p.start, p.end}) {
                const Eigen::Vector3f local = turn.inverse() * (point - centre);
                // Clamping finds the nearest point of the axis segment: a cap's top at y = 1.25
                // clamps to 1, leaving the radius 0.25.
                const float along = std::clamp(local.y(), -1.0f, 1.0f);
                EXPECT_NEAR((local - Eigen::Vector3f(0, along, 0)).norm(), 0.25f, 1e-5f) << capsule;
                highest = std::max(highest, std::abs(local.y()));
            }
        }
        // The capsule's caps add the radius to the half length, 1 + 0.25; the cylinder stops at 1.
        EXPECT_NEAR(highest, capsule ? 1.25f : 1.0f, 1e-5f);
    }
    gizmos.clear();
    group.arrow({0, 0, 0}, {0, 0, 2}, kWhite, 0.1f);
    for (std::size_t i = 1; i < gizmos.lines().size(); ++i) EXPECT_NEAR(gizmos.lines()[i].end.z(), 1.9f, 1e-5f);
}

}  // namespace
}  // namespace render_platform::render
