#include <test_support/render_toolkit/camera_rig.hpp>

#include <render_toolkit/picking/picking.hpp>

#include <render_platform/render/mesh.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace render_toolkit::picking {
namespace {

using namespace driver::testing;

/// The camera rig with picking and a camera at the origin looking down -Z.
struct PickRig : CameraRig {
    PickRig() {
        app.add_plugins(PickingPlugin{});
        world.init_resource<app::Assets<rr::Mesh>>();
        camera = world.spawn(rr::Camera{}, perspective(), app::Transform{}, spawn::camera::WindowCamera{});
    }
    app::Entity spawn_mesh(rr::Mesh mesh, const Eigen::Vector3f& at) {
        return world.spawn(rr::Mesh3d{world.resource_mut<app::Assets<rr::Mesh>>()->add(std::move(mesh))}, app::Transform::from_translation(at));
    }
    /// The hovered entity after a frame with the cursor at (x, y).
    std::optional<app::Entity> hovered_at(double x, double y) {
        cursor(x, y);
        frame();
        frame();
        std::optional<app::Entity> out;
        for (auto [e, i] : world.query<app::Entity, const PickingInteraction>()) {
            if (i.state != Interaction::None) out = e;
        }
        return out;
    }
    app::Entity camera;
};

TEST(Picking, ASphereAtFiveMetresIsHitInsideItsOutlineAndMissedOutside) {
    PickRig rig;
    const app::Entity sphere = rig.spawn_mesh(rr::Mesh::uv_sphere(1.0f, 64, 32), Eigen::Vector3f(0, 0, -5));
    const float fov = std::get<rr::PerspectiveProjection>(rig.world.get<rr::Projection>(rig.camera)->kind).fov;
    // The outline's radius in pixels: the tangent cone's half angle asin(1/5).
    const double outline = std::tan(std::asin(0.2)) / std::tan(0.5 * fov) * (0.5 * kHeight);
    EXPECT_EQ(rig.hovered_at(400, 300), sphere);
    EXPECT_EQ(rig.hovered_at(400 + outline - 2, 300), sphere);
    EXPECT_EQ(rig.hovered_at(400, 300 + outline + 1), std::nullopt);
    EXPECT_EQ(rig.hovered_at(400 - outline - 1, 300), std::nullopt);
}

TEST(Picking, TheNearestOfTwoBoxesWins) {
    for (const bool near_first : {true, false}) {
        PickRig rig;
        const Eigen::Vector3f near(0.2f, 0, -4), far(0, 0.3f, -9);
        const app::Entity first = rig.spawn_mesh(rr::Mesh::cuboid(1, 1, 1), near_first ? near : far);
        const app::Entity second = rig.spawn_mesh(rr::Mesh::cuboid(2, 2, 2), near_first ? far : near);
        EXPECT_EQ(rig.hovered_at(400, 300), near_first ? first : second);
    }
}

TEST(Picking, PressAndClickOnTheSameEntityAndTheGuiBlocks) {
    PickRig rig;
    const app::Entity box = rig.spawn_mesh(rr::Mesh::cuboid(1, 1, 1), Eigen::Vector3f(0, 0, -4));
    std::uint64_t presses = 0, clicks = 0;
    const auto count = [&]<class E>(std::uint64_t& cursor) {
        std::size_t n = 0;
        for (const PointerEvent<E>& e : app::EventReader(rig.world.resource<app::Events<PointerEvent<E>>>(), cursor).read()) {
            EXPECT_EQ(e.target, box);
            EXPECT_EQ(e.pointer_location.camera, rig.camera);
            ++n;
        }
        return n;
    };
    rig.hovered_at(400, 300);
    rig.press(kLeft);
    rig.frame();
    EXPECT_EQ(count.operator()<Press>(presses), 1u);
    EXPECT_EQ(rig.world.get<PickingInteraction>(box)->state, Interaction::Pressed);
    rig.release(kLeft);
    rig.frame();
    EXPECT_EQ(count.operator()<Click>(clicks), 1u);
    // A release away from where the press hit is no click.
    rig.press(kLeft);
    rig.frame();
    EXPECT_EQ(count.operator()<Press>(presses), 1u);
    rig.cursor(10, 10);
    rig.release(kLeft);
    rig.frame();
    EXPECT_EQ(count.operator()<Click>(clicks), 0u);
    // A GUI panel over the view: nothing hovered, no press.
    rig.world.insert_resource(rw::GuiInputClaims{.wants_pointer = true});
    EXPECT_EQ(rig.hovered_at(400, 300), std::nullopt);
    rig.press(kLeft);
    rig.frame();
    EXPECT_EQ(count.operator()<Press>(presses), 0u);
}

TEST(RayMesh, RandomRaysAgreeWithTheSphereTheyAimAt) {
    // An icosphere's triangles lie inside its sphere and its vertices on it:
    // a ray through the centre hits at radius - chord sag or nearer than radius; one past radius misses.
    const rr::Mesh mesh = rr::Mesh::icosphere(1.0f, 4);
    const Eigen::Vector4f sphere = bounding_sphere(mesh.positions);
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    std::uniform_real_distribution<float> scale(0.2f, 3.0f);
    int failures = 0;
    for (int i = 0; i < 500; ++i) {
        const Eigen::Vector3f centre(normal(random), normal(random), normal(random));
        const float s = scale(random);
        Eigen::Affine3f pose = Eigen::Translation3f(centre) * Eigen::Scaling(s);
        const Eigen::Vector3f direction = Eigen::Vector3f(normal(random), normal(random), normal(random)).normalized();
        const Eigen::Vector3f origin = centre - direction * (10.0f + 5.0f * s);
        const std::optional<float> hit = ray_mesh_distance(origin, direction, pose.matrix(), mesh.positions, mesh.indices, sphere);
        const float expected = 10.0f + 4.0f * s;
        if (!hit || *hit < expected - 1e-3f * s || *hit > expected + 0.01f * s) ++failures;
        // Sideways by more than the radius: a miss.
        const Eigen::Vector3f side = direction.unitOrthogonal() * (1.001f * s);
        if (ray_mesh_distance(origin + side, direction, pose.matrix(), mesh.positions, mesh.indices, sphere)) ++failures;
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace render_toolkit::picking
