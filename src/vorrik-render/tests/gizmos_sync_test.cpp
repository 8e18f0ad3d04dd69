#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/gizmos/draw_gizmos.hpp>

#include <zirivirid/gizmos/settings.hpp>

#include <render_platform/app/world.hpp>
#include <render_platform/render/gizmos.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

namespace vorrik_render::gizmos {
namespace {

namespace rr = render_platform::render;
using framework::state::ClientStateRegistry;

constexpr Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};

struct Flushed {
    command::CommandList commands;
    GizmosSettingsCommand& setting(std::size_t i) { return dynamic_cast<GizmosSettingsCommand&>(*commands.at(i)); }
    GizmosCommands& shapes() { return dynamic_cast<GizmosCommands&>(*commands.back()); }
};

Flushed flush(ClientStateRegistry& states) {
    Flushed out;
    GizmosSyncSystem{}.flush(states, out.commands);
    return out;
}

ClientStateRegistry client() {
    ClientStateRegistry states;
    (void)states.register_state(GizmosCommands{});
    return states;
}

TEST(GizmosSync, SettingsGoFirstInQueueOrderThenOneShapesCommandAlsoWhenEmpty) {
    ClientStateRegistry states = client();
    auto& queued = states.expect_mut<GizmosCommands>();
    queued.draw_line({0, 0, 0}, {1, 0, 0}, kRed);
    queued.set_line_width(-3.0f);
    queued.draw_sphere({0, 0, 1}, kRed, 0.5f);
    queued.set_line_width(80.0f);
    queued.set_collider_color({0.1f, 0.2f, 0.3f});
    Flushed first = flush(states);
    ASSERT_EQ(first.commands.size(), 4u);
    EXPECT_EQ(std::get<setting::LineWidth>(first.setting(0).setting).width, 0.0f);
    EXPECT_EQ(std::get<setting::LineWidth>(first.setting(1).setting).width, 50.0f);
    EXPECT_EQ(std::get<setting::ColliderColor>(first.setting(2).setting).rgb, (Vec3{0.1f, 0.2f, 0.3f}));
    ASSERT_EQ(first.shapes().shapes.size(), 2u);
    EXPECT_EQ(first.shapes().shapes[0].kind(), 7u);
    EXPECT_EQ(first.shapes().shapes[1].kind(), 0u);
    EXPECT_TRUE(first.shapes().settings.empty());
    EXPECT_TRUE(queued.shapes.empty());
    EXPECT_TRUE(queued.settings.empty());

    Flushed second = flush(states);
    ASSERT_EQ(second.commands.size(), 1u);
    EXPECT_TRUE(second.shapes().shapes.empty());
}

TEST(GizmosSync, LineWidthIsClampedAndNaNKept) {
    EXPECT_EQ(clamp_line_width(-0.5f), 0.0f);
    EXPECT_EQ(clamp_line_width(12.5f), 12.5f);
    EXPECT_EQ(clamp_line_width(50.5f), 50.0f);
    EXPECT_TRUE(std::isnan(clamp_line_width(std::numeric_limits<float>::quiet_NaN())));
}

TEST(GizmosSync, QueueOperationsStoreTheRecordsFields) {
    GizmosCommands q;
    q.draw_cuboid({2, 4, 6}, {1, 2, 3}, {0, 0, 1, 0}, kRed);
    q.draw_cylinder({1, 2, 3}, kIdentity, kRed, 0.5f, 0.25f);
    q.draw_ray({1, 1, 1}, {0, 0, 2}, kRed);
    q.draw_axes({1, 2, 3}, {0, 0, 1, 0}, 2.0f);
    EXPECT_EQ(std::get<Cuboid>(q.shapes[0].params).half_size, (Vec3{1, 2, 3}));
    EXPECT_EQ(q.shapes[0].rotation, (Quat{0, 0, 1, 0}));
    EXPECT_EQ(q.shapes[0].position, (Vec3{1, 2, 3}));
    const Cylinder cylinder = std::get<Cylinder>(q.shapes[1].params);
    EXPECT_EQ(cylinder.radius, 0.25f);
    EXPECT_EQ(cylinder.half_height, 0.5f);
    EXPECT_NEAR(q.shapes[1].rotation[0], 0.70710677f, 1e-7);
    EXPECT_NEAR(q.shapes[1].rotation[3], 0.70710677f, 1e-7);
    EXPECT_EQ(q.shapes[2].position, (Vec3{0, 0, 0}));
    EXPECT_EQ(q.shapes[2].rotation, kIdentity);
    const Axes axes = std::get<Axes>(q.shapes[3].params);
    EXPECT_EQ(axes.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(axes.rotation, (Quat{0, 0, 1, 0}));
    EXPECT_EQ(q.shapes[3].color, (Rgba{1, 1, 1, 1}));
}

TEST(GizmosSettingsApply, EachChangeWritesItsFieldAndTheLineWidthTheDefaultGroup) {
    render_platform::app::World world;
    world.insert_resource(zirivirid::gizmos::GizmosSettings{});
    world.insert_resource(rr::Gizmos{});
    for (const GizmosSetting& change :
         {GizmosSetting{setting::DrawCollider{true}}, GizmosSetting{setting::DrawConvexCollider{true}},
          GizmosSetting{setting::DrawJoint{true}}, GizmosSetting{setting::DrawSite{true}},
          GizmosSetting{setting::ColliderColor{{0.25f, 0.5f, 0.75f}}}, GizmosSetting{setting::JointColor{{0.1f, 0.2f, 0.3f, 0.4f}}},
          GizmosSetting{setting::LineWidth{7.0f}}, GizmosSetting{setting::JointSize{0.3f}}}) {
        GizmosSettingsCommand(change).apply(world);
    }
    const auto& settings = world.resource<zirivirid::gizmos::GizmosSettings>();
    EXPECT_TRUE(settings.draw_collider && settings.draw_convex_collider && settings.draw_joint && settings.draw_site);
    EXPECT_FALSE(settings.draw_static_collider);
    EXPECT_EQ(settings.collider_color, (Vec3{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(settings.joint_color, (Rgba{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(settings.joint_size, 0.3f);
    EXPECT_EQ(world.resource<rr::Gizmos>().lines().size(), 0u);
    EXPECT_EQ(world.resource_mut<rr::Gizmos>()->default_config().line_width, 7.0f);
}

TEST(GizmosSettingsApply, WithoutTheTargetsNothingHappens) {
    render_platform::app::World world;
    GizmosSettingsCommand(setting::DrawJoint{true}).apply(world);
    GizmosSettingsCommand(setting::LineWidth{3.0f}).apply(world);
    EXPECT_FALSE(world.contains_resource<zirivirid::gizmos::GizmosSettings>());
    EXPECT_FALSE(world.contains_resource<rr::Gizmos>());
}

class ServiceGizmos : public ::testing::Test {
protected:
    ServiceGizmos() {
        world.insert_resource(GizmosCommands{});
        world.insert_resource(rr::Gizmos{});
    }
    void sync(GizmosCommands shapes) { shapes.apply(world); }
    /// One rendered frame: the drawing, then the renderer's clear.
    std::vector<rr::GizmoPrimitive> frame() {
        draw_gizmos(world);
        std::vector<rr::GizmoPrimitive> lines = world.resource<rr::Gizmos>().lines();
        world.resource_mut<rr::Gizmos>()->clear();
        return lines;
    }
    render_platform::app::World world;
};

TEST_F(ServiceGizmos, ASyncsShapesAreDrawnEveryFrameUntilTheNextSyncReplacesThem) {
    GizmosCommands first;
    first.draw_line({0, 0, 0}, {1, 2, 3}, kRed);
    sync(std::move(first));
    for (int i = 0; i < 3; ++i) {
        const auto lines = frame();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].end, Eigen::Vector3f(1, 2, 3));
        EXPECT_EQ(lines[0].color, Eigen::Vector4f(1, 0, 0, 1));
    }
    sync(GizmosCommands{});
    EXPECT_TRUE(frame().empty());
}

TEST_F(ServiceGizmos, TheDefaultGroupsLineWidthIsUsed) {
    world.resource_mut<rr::Gizmos>()->default_config().line_width = 50.0f;
    GizmosCommands shapes;
    shapes.draw_line({0, 0, 0}, {1, 0, 0}, kRed);
    sync(std::move(shapes));
    EXPECT_EQ(frame().at(0).size, 50.0f);
}

/// The segments of one shape.
std::vector<rr::GizmoPrimitive> segments(const GizmoShape& shape) {
    rr::Gizmos gizmos;
    rr::GizmoGroup group = gizmos.group();
    draw_shape(group, shape);
    return gizmos.lines();
}

GizmoShape queued(void (*queue)(GizmosCommands&)) {
    GizmosCommands q;
    queue(q);
    return q.shapes.at(0);
}

TEST(GizmoShapes, ACylinderWithTheIdentityStandsAlongWorldZWithPentagonEnds) {
    const auto lines = segments(queued([](GizmosCommands& q) { q.draw_cylinder({1, 0, 0}, kIdentity, kRed, 0.5f, 0.2f); }));
    ASSERT_EQ(lines.size(), 15u);
    int rim_edges = 0;
    int along_z = 0;
    for (const auto& line : lines) {
        for (const Eigen::Vector3f& p : {line.start, line.end}) {
            EXPECT_NEAR(std::hypot(p.x() - 1.0f, p.y()), 0.2f, 1e-5);
            EXPECT_NEAR(std::abs(p.z()), 0.5f, 1e-5);
        }
        if (std::abs(line.start.z() - line.end.z()) < 1e-5) {
            ++rim_edges;
            // A pentagon's side: 2 r sin(36°).
            EXPECT_NEAR((line.end - line.start).norm(), 2.0f * 0.2f * std::sin(0.6283185f), 1e-5);
        } else {
            ++along_z;
            EXPECT_NEAR((line.end - line.start).norm(), 1.0f, 1e-5);
        }
    }
    EXPECT_EQ(rim_edges, 10);
    EXPECT_EQ(along_z, 5);
}

TEST(GizmoShapes, ACapsuleHasFiveSidesQuarterArcsToItsApexesAndTwoFullCircles) {
    const auto lines = segments(queued([](GizmosCommands& q) { q.draw_capsule({0, 0, 0}, kIdentity, kRed, 1.0f, 0.5f); }));
    ASSERT_EQ(lines.size(), 5u + 2u * 5u * 8u + 2u * 32u);
    float top = -1.0f;
    for (const auto& line : lines) {
        for (const Eigen::Vector3f& p : {line.start, line.end}) {
            top = std::max(top, p.z());
            // On the side cylinder or on an end's hemisphere.
            const float z_over = std::max(std::abs(p.z()) - 1.0f, 0.0f);
            EXPECT_LE(std::hypot(std::hypot(p.x(), p.y()), z_over), 0.5f + 1e-5);
        }
    }
    EXPECT_NEAR(top, 1.5f, 1e-5);
}

TEST(GizmoShapes, ASphereIsThreeGreatCirclesOf32Segments) {
    const auto lines = segments(queued([](GizmosCommands& q) { q.draw_sphere({0, 0, 2}, kRed, 0.5f); }));
    ASSERT_EQ(lines.size(), 96u);
    for (int circle = 0; circle < 3; ++circle) {
        Eigen::Vector3f span = Eigen::Vector3f::Zero();
        for (int k = 0; k < 32; ++k) {
            const auto& line = lines[circle * 32 + k];
            EXPECT_NEAR((line.start - Eigen::Vector3f(0, 0, 2)).norm(), 0.5f, 1e-5);
            span = span.cwiseMax((line.start - Eigen::Vector3f(0, 0, 2)).cwiseAbs());
        }
        // Flat in the plane normal to its axis: x, then y, then z.
        EXPECT_NEAR(span[circle], 0.0f, 1e-5) << circle;
    }
}

TEST(GizmoShapes, AnArrowsHeadIsATenthOfItsLengthAndAZeroArrowPointsAlongX) {
    const auto lines = segments(queued([](GizmosCommands& q) { q.draw_arrow({0, 0, 0}, {0, 0, 2}, kRed); }));
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(lines[i].start, Eigen::Vector3f(0, 0, 2));
        EXPECT_NEAR((lines[i].end - lines[i].start).norm(), 0.2f, 1e-6);
        // Back along the shaft, at 45° to it.
        EXPECT_NEAR(lines[i].end.z(), 2.0f - 0.2f / std::sqrt(2.0f), 1e-6);
    }
    const auto zero = segments(queued([](GizmosCommands& q) { q.draw_arrow({1, 1, 1}, {1, 1, 1}, kRed); }));
    ASSERT_EQ(zero.size(), 5u);
    for (const auto& line : zero) EXPECT_EQ(line.start, line.end);
    const auto ray = segments(queued([](GizmosCommands& q) { q.draw_ray({1, 2, 3}, {0, 0, 0}, kRed); }));
    ASSERT_EQ(ray.size(), 1u);
    EXPECT_EQ(ray[0].start, ray[0].end);
}

TEST(GizmoShapes, AGridDrawsOnlyItsInteriorLines) {
    const auto lines = segments(queued([](GizmosCommands& q) { q.draw_grid(3, 3, 0, {1, 1, 1}, {0, 0, 0}, kIdentity, kRed); }));
    std::vector<Eigen::Vector3f> along_x;
    std::vector<Eigen::Vector3f> along_y;
    int zero_length = 0;
    for (const auto& line : lines) {
        const Eigen::Vector3f d = line.end - line.start;
        if (d.isZero()) {
            ++zero_length;
            continue;
        }
        EXPECT_NEAR(d.norm(), 3.0f, 1e-6);
        (std::abs(d.x()) > 0 ? along_x : along_y).push_back(line.start);
    }
    ASSERT_EQ(along_x.size(), 2u);
    ASSERT_EQ(along_y.size(), 2u);
    EXPECT_EQ(zero_length, 4);
    EXPECT_EQ(along_x[0], Eigen::Vector3f(-1.5f, -0.5f, 0.0f));
    EXPECT_EQ(along_x[1], Eigen::Vector3f(-1.5f, 0.5f, 0.0f));
    const auto centred = segments(queued([](GizmosCommands& q) { q.draw_grid(2, 2, 2, {1, 1, 1}, {0, 0, 0}, kIdentity, kRed); }));
    ASSERT_EQ(centred.size(), 3u);
    for (const auto& line : centred) EXPECT_NEAR((line.start + line.end).norm(), 0.0f, 1e-6);
}

TEST(GizmoShapes, ARectAndACuboidAreClosedOutlinesTurnedAndMoved) {
    const auto rect = segments(queued([](GizmosCommands& q) { q.draw_rect({0, 0, 1}, {0.0f, 0.0f, 0.70710677f, 0.70710677f}, kRed, 2.0f, 1.0f); }));
    ASSERT_EQ(rect.size(), 4u);
    // Width along x turned a quarter about z lies along y.
    EXPECT_NEAR(rect[0].start.x(), -0.5f, 1e-6);
    EXPECT_NEAR(rect[0].start.y(), -1.0f, 1e-6);
    EXPECT_NEAR(rect[0].start.z(), 1.0f, 1e-6);
    EXPECT_EQ(rect[3].end, rect[0].start);
    const auto box = segments(queued([](GizmosCommands& q) { q.draw_cuboid({2, 4, 6}, {1, 0, 0}, kIdentity, kRed); }));
    ASSERT_EQ(box.size(), 12u);
    for (const auto& line : box) {
        EXPECT_NEAR(std::abs(line.start.x() - 1.0f), 1.0f, 1e-6);
        EXPECT_NEAR(std::abs(line.start.y()), 2.0f, 1e-6);
        EXPECT_NEAR(std::abs(line.start.z()), 3.0f, 1e-6);
    }
}

TEST(GizmoShapes, AxesAreRedGreenAndBlueArrowsWhateverTheShapeColour) {
    const auto lines = segments(queued([](GizmosCommands& q) { q.draw_axes({1, 0, 0}, kIdentity, 2.0f); }));
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0].end, Eigen::Vector3f(3, 0, 0));
    EXPECT_EQ(lines[0].color, Eigen::Vector4f(1, 0, 0, 1));
    EXPECT_EQ(lines[5].end, Eigen::Vector3f(1, 2, 0));
    // sRGB 128/255 as linear.
    EXPECT_NEAR(lines[5].color.y(), 0.2158605f, 1e-5);
    EXPECT_EQ(lines[5].color.x(), 0.0f);
    EXPECT_EQ(lines[10].end, Eigen::Vector3f(1, 0, 2));
    EXPECT_EQ(lines[10].color, Eigen::Vector4f(0, 0, 1, 1));
}

}  // namespace
}  // namespace vorrik_render::gizmos
