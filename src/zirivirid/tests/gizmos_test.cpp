// The tag-driven gizmos and the frustums of scene cameras, read back from
// the frame's gizmo lines.

#include "gizmos_fixture.hpp"
#include "render_assets_fixture.hpp"

#include <zirivirid/visual/gizmo_tags.hpp>

#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/projection.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zirivirid::testing {
namespace {

using gizmos::GizmosSettings;
using tsd::multibody::geom::ShapeType;
using visual::ColliderGizmosTag;
using visual::ColliderOwnerKind;
using visual::JointGizmosTag;

constexpr float kPi = std::numbers::pi_v<float>;

/// A unit cube (half size 0.5) of 12 triangles.
tsd::assets::MeshData cube() {
    tsd::assets::MeshData mesh;
    // The bits of i choose the sign on x, y and z, so vertex 3 is (0.5, 0.5, -0.5). The triangles
    // below refer to this numbering.
    for (int i = 0; i < 8; ++i) mesh.vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return mesh;
}

/// A world geometry of the cube mesh, scaled by (2, 1, 1), and a ball.
rararerud_core::model::Model mesh_model() {
    tsd::World world;
    io::render::testing::add_mesh_asset(world, "cube", cube());
    tsd::multibody::geom::Geometry mesh = io::render::testing::geom(ShapeType::Mesh, {1, 1, 1});
    mesh.mesh = "cube";
    mesh.mesh_scale = Eigen::Vector3f(2, 1, 1);
    mesh.name = "mesh";
    // Geometries placed directly on the hierarchy belong to the world and not to a link, so their
    // colliders count as static and follow draw_static_collider.
    world.hierarchy.geoms.push_back(std::move(mesh));
    tsd::multibody::geom::Geometry ball = io::render::testing::geom(ShapeType::Sphere, {0.2f, 0, 0});
    ball.name = "ball";
    world.hierarchy.geoms.push_back(std::move(ball));
    return io::render::testing::compile(std::move(world));
}

/// The gizmo tag of geometry `name`, as model visuals make it.
ColliderGizmosTag tag_of(const rararerud_core::model::Model& model, const std::string& name) {
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const std::size_t g = apparent.geometry_names.at(name);
    // The low map gives the range of runtime colliders made for this geometry. Hull drawing uses
    // that range, while mesh drawing finds the mesh by its name in the geometry.
    const auto& low = apparent.geom_low_maps.at(g);
    return ColliderGizmosTag{apparent.geometries.at(g), low.first_collider, low.collider_count, ColliderOwnerKind::world};
}

// A tag with no collider range, enough for shapes whose outline comes from their size alone. The
// three sizes differ so that swapped axes would show.
ColliderGizmosTag shape_tag(ShapeType shape, ColliderOwnerKind owner = ColliderOwnerKind::link) {
    ColliderGizmosTag tag;
    tag.geometry.shape = shape;
    tag.geometry.size = {0.3f, 0.2f, 0.1f};
    tag.owner = owner;
    return tag;
}

TEST_F(GizmoTest, EveryDrawingIsOffByDefaultAndNothingIsDrawn) {
    const GizmosSettings defaults;
    // Pointers to members let one loop check all the switches on the default object.
    const bool GizmosSettings::*switches[] = {
        &GizmosSettings::draw_axes,         &GizmosSettings::draw_collider,       &GizmosSettings::draw_static_collider,
        &GizmosSettings::draw_convex_collider, &GizmosSettings::draw_joint,    &GizmosSettings::draw_hierarchy,
        &GizmosSettings::draw_contacts,     &GizmosSettings::draw_init_bound,     &GizmosSettings::draw_collider_aabb,
        &GizmosSettings::draw_bounding_volume, &GizmosSettings::draw_bvh,      &GizmosSettings::draw_bp_grid,
        &GizmosSettings::draw_velocity,     &GizmosSettings::draw_site,           &GizmosSettings::draw_camera_frustum};
    for (const auto member : switches) EXPECT_FALSE(defaults.*member);
    EXPECT_EQ(defaults.joint_color, (std::array{1.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(defaults.bounding_volume_color, (std::array{0.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(defaults.contact_color, (std::array{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(defaults.camera_frustum_color, (std::array{0.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(defaults.collider_color, (std::array{0.0f, 128.0f / 255.0f, 0.0f}));
    EXPECT_EQ(defaults.static_collider_color, (std::array{0.991f, 0.199f, 0.292f}));
    EXPECT_EQ(defaults.contact_scale, 0.1f);
    EXPECT_EQ(defaults.joint_size, 1.0f);
    EXPECT_EQ(defaults.frustum_depth_percent, 1.0f);

    // Something to draw exists for several of the gizmos: a scene, a mesh and a box collider, a
    // joint, a site and a camera. Without them an empty frame would prove nothing about the
    // switches.
    test.install(mesh_model(), 1);
    spawn_scene();
    spawn_tag(tag_of(*test.sim().model(), "mesh"));
    spawn_tag(shape_tag(ShapeType::Box));
    spawn_tag(JointGizmosTag{.kind = 0, .axis = Eigen::Vector3f::UnitX()});
    spawn_tag(visual::SiteGizmosTag{});
    test.app.world().spawn(rp::Transform(), rp::GlobalTransform(), rr::Camera3d{}, rr::Projection{});
    EXPECT_TRUE(frame().empty());
    const auto& model = test.sim().model()->components();
    // With the drawings off, the frame just run must also leave the model's reporting flags off,
    // so no contact forces or broad-phase data are requested for nothing.
    EXPECT_FALSE(model.get<rararerud_collision::low::model::ContactModel>().report_contact_forces);
    EXPECT_FALSE(model.get<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.workspace);
    EXPECT_FALSE(model.get<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.pairs);
}

TEST_F(GizmoTest, JointArrowsFollowTheirKindAndLimits) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        bool limited;
        float lower, upper;
        /// Along the axis; none when nothing is drawn.
        std::optional<std::pair<float, float>> span;
    };
    // A limited slide spans its limits, each cut to 10 in size: -20 to 0.5 becomes -10 to 0.5. A
    // hinge, or a slide without limits, runs from 0 to the joint size, and the limit values of the
    // unlimited slide are ignored.
    const Case cases[] = {
        {"hinge", 0, false, 0.0f, 0.0f, std::pair{0.0f, 0.5f}},
        {"slide clamped below", 1, true, -20.0f, 0.5f, std::pair{-10.0f, 0.5f}},
        {"slide clamped above", 1, true, -0.3f, 20.0f, std::pair{-0.3f, 10.0f}},
        {"slide without finite limits", 1, false, -20.0f, 20.0f, std::pair{0.0f, 0.5f}},
        {"ball", 2, false, 0.0f, 0.0f, std::nullopt},
        {"three-coordinate translation", 3, false, 0.0f, 0.0f, std::nullopt},
    };
    settings().draw_joint = true;
    settings().joint_size = 0.5f;
    // A quarter turn about z takes the tag's x axis to world y.
    rp::Transform placed = rp::Transform::from_xyz(1, 2, 3);
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(kPi / 2, Eigen::Vector3f::UnitZ()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rp::Entity joint = spawn_tag(
            JointGizmosTag{.kind = c.kind, .limited = c.limited, .axis = Eigen::Vector3f::UnitX(), .lower = c.lower, .upper = c.upper},
            placed);
        const auto& lines = frame();
        // Kinds 2 and 3 have no single axis to show and must add no line at all.
        if (!c.span) {
            EXPECT_TRUE(lines.empty());
        } else {
            // One shaft and four head segments. For the slide from -10 to 0.5 the length is 10.5
            // and the tip is at y = 2.5, so the head segments end at y = 2.5 - 1.05 = 1.45.
            ASSERT_EQ(lines.size(), 5u);
            const Eigen::Vector3f start(1, 2 + c.span->first, 3), end(1, 2 + c.span->second, 3);
            expect_near(lines[0].start, start);
            expect_near(lines[0].end, end);
            EXPECT_TRUE(lines[0].color.isApprox(linear({1, 1, 0, 1})));
            // The head reaches back a tenth of the arrow's length.
            for (std::size_t i = 1; i < lines.size(); ++i)
                EXPECT_NEAR(lines[i].end.y(), end.y() - 0.1f * (c.span->second - c.span->first), 1e-5f);
        }
        // Removed so that the next frame holds the lines of the next case alone.
        test.app.world().despawn(joint);
    }
}

TEST_F(GizmoTest, CollidersAreDrawnByOwnerAndSwitch) {
    struct Case {
        ColliderOwnerKind owner;
        bool dynamic_switch, static_switch;
        bool drawn;
        bool dynamic_colour;
    };
    // Link colliders obey the dynamic switch, while world and mocap colliders obey the static one.
    // Each owner is tried with the wrong switch as well, where nothing may be drawn.
    const Case cases[] = {
        {ColliderOwnerKind::link, true, false, true, true},   {ColliderOwnerKind::link, false, true, false, true},
        {ColliderOwnerKind::world, true, false, false, false}, {ColliderOwnerKind::world, false, true, true, false},
        {ColliderOwnerKind::mocap, true, false, false, false}, {ColliderOwnerKind::mocap, false, true, true, false},
    };
    test.install(pendulum(), 1);
    // Three unequal channels that differ from the default, so that a swapped channel or an ignored
    // setting is noticed.
    settings().collider_color = {0.2f, 0.4f, 0.6f};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.owner));
        settings().draw_collider = c.dynamic_switch;
        settings().draw_static_collider = c.static_switch;
        const rp::Entity tag = spawn_tag(shape_tag(ShapeType::Box, c.owner));
        const auto& lines = frame();
        EXPECT_EQ(lines.size(), c.drawn ? 12u : 0u);
        if (!lines.empty()) {
            const auto& colour = c.dynamic_colour ? settings().collider_color : settings().static_collider_color;
            // Collider colours are stored without alpha, and the drawing adds an opaque 1. The
            // comparison is made in linear colour because the buffer holds converted values.
            EXPECT_TRUE(lines[0].color.isApprox(linear({colour[0], colour[1], colour[2], 1.0f})));
        }
        test.app.world().despawn(tag);
    }
}

TEST_F(GizmoTest, EachShapeDrawsItsOutline) {
    struct Case {
        ShapeType shape;
        std::size_t lines;
    };
    // The expected line counts. A plane of three by three cells needs 4 + 4 = 8 grid lines, a
    // sphere three circles of 32 segments, and a box its 12 edges. Height fields and signed
    // distance fields have no outline.
    const Case cases[] = {
        {ShapeType::Plane, 8},      {ShapeType::InfinitePlane, 8}, {ShapeType::Sphere, 3 * 32},
        {ShapeType::Capsule, 133},  {ShapeType::Cylinder, 69},     {ShapeType::Box, 12},
        {ShapeType::Ellipsoid, 96}, {ShapeType::HField, 0},        {ShapeType::Sdf, 0},
    };
    test.install(pendulum(), 1);
    settings().draw_collider = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        const rp::Entity tag = spawn_tag(shape_tag(c.shape));
        const auto& lines = frame();
        EXPECT_EQ(lines.size(), c.lines);
        if (c.shape == ShapeType::Plane) {
            // Three by three unit cells in the local x-z plane: normal +y.
            for (const auto& line : lines) {
                EXPECT_NEAR(line.start.y(), 0.0f, 1e-6f);
                // Three unit cells centred on the origin reach 1.5 to either side, and the epsilon
                // allows for rounding.
                EXPECT_LE(line.start.cwiseAbs().maxCoeff(), 1.5f + 1e-6f);
            }
        }
        if (c.shape == ShapeType::Ellipsoid) {
            // Half sizes 0.3, 0.2, 0.1 along x, y, z.
            Eigen::Vector3f reach = Eigen::Vector3f::Zero();
            // Collects the largest absolute coordinate on each axis. The tag sits at the origin
            // without rotation, so the result should be the half sizes themselves.
            for (const auto& line : lines) reach = reach.cwiseMax(line.start.cwiseAbs());
            expect_near(reach, Eigen::Vector3f(0.3f, 0.2f, 0.1f), 1e-5f);
        }
        test.app.world().despawn(tag);
    }
}

TEST_F(GizmoTest, MeshCollidersAreOnePolylineOfTheirScaledTrianglesOrHulls) {
    test.install(mesh_model(), 1);
    settings().draw_static_collider = true;
    rp::Transform placed = rp::Transform::from_xyz(0, 0, 1);
    spawn_tag(tag_of(*test.sim().model(), "mesh"), placed);

    // The canonical mesh: 12 triangles, 36 corners, 35 segments, on the box of half sizes (1, 0.5, 0.5).
    const auto& lines = frame();
    ASSERT_EQ(lines.size(), 35u);
    Eigen::Vector3f reach = Eigen::Vector3f::Zero();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each segment must begin exactly where the one before it ended, which separates one
        // polyline from 35 loose lines.
        if (i > 0) {
            EXPECT_EQ(lines[i].start, lines[i - 1].end);
        }
        // The entity stands at height 1, so that offset is removed before the extent is measured.
        reach = reach.cwiseMax((lines[i].start - Eigen::Vector3f(0, 0, 1)).cwiseAbs());
    }
    expect_near(reach, Eigen::Vector3f(1.0f, 0.5f, 0.5f));

    // As runtime hulls, already scaled: their corners lie on the same box.
    settings().draw_convex_collider = true;
    // Fills the same buffer that `lines` refers to, so all checks of the mesh outline have to come
    // before this call.
    const auto& hulls = frame();
    ASSERT_FALSE(hulls.empty());
    reach = Eigen::Vector3f::Zero();
    for (const auto& line : hulls) reach = reach.cwiseMax((line.start - Eigen::Vector3f(0, 0, 1)).cwiseAbs());
    // If the scale were applied to the hulls a second time, x would reach 2 instead of 1.
    expect_near(reach, Eigen::Vector3f(1.0f, 0.5f, 0.5f), 1e-3f);
}

TEST_F(GizmoTest, MeshCollidersWithoutTheirMeshOrHullDrawNothing) {
    test.install(mesh_model(), 1);
    settings().draw_static_collider = true;
    settings().draw_convex_collider = true;
    // A mesh geometry whose collider range holds no convex hull.
    ColliderGizmosTag not_hulls = tag_of(*test.sim().model(), "mesh");
    const ColliderGizmosTag ball = tag_of(*test.sim().model(), "ball");
    // The tag still describes a mesh but now points at the ball's colliders, so the hull drawing
    // finds only a sphere in its range and has to skip it.
    not_hulls.first_collider = ball.first_collider;
    not_hulls.collider_count = ball.collider_count;
    const rp::Entity first = spawn_tag(not_hulls);
    EXPECT_TRUE(frame().empty());
    test.app.world().despawn(first);

    ColliderGizmosTag unknown = tag_of(*test.sim().model(), "mesh");
    unknown.geometry.mesh = "no such mesh";
    spawn_tag(unknown);
    // With hulls off the drawing goes through the mesh name, so it is the unknown name that is
    // tested here and not the collider range.
    settings().draw_convex_collider = false;
    EXPECT_TRUE(frame().empty());
}

TEST_F(GizmoTest, ABrokenModelEndsOnlyThatDrawingAndIsLoggedOncePerKind) {
    vorrik_log::testing::LogCapture log("zirivirid::gizmos");
    test.install(mesh_model(), 1);
    settings().draw_static_collider = true;
    settings().draw_collider = true;
    spawn_tag(tag_of(*test.sim().model(), "mesh"));
    // This box does not depend on any mesh data. Its 12 lines in each frame show that a failed
    // drawing does not stop the others.
    spawn_tag(shape_tag(ShapeType::Box));
    auto& model = test.sim().model_mut()->components_mut();
    // Emptying the triangles breaks the plain mesh drawing, the path used while
    // draw_convex_collider is off.
    for (auto& mesh : model.get_mut<rararerud_hl::asset::MeshModelSet>().meshes.meshes) mesh.triangles.clear();
    // Two frames hit the same error twice, which the log check at the end needs in order to show
    // that it is reported once.
    for (int frames = 0; frames < 2; ++frames) EXPECT_EQ(frame().size(), 12u);  // the box alone

    settings().draw_convex_collider = true;
    // Points the hull colliders at an id that has no hull and leaves the other shapes alone.
    // Together with the switch above, this moves the failure to the hull path.
    for (auto& collider : model.get_mut<rararerud_core::model::scene::LowPhyScene>().colliders)
        if (auto* hull = std::get_if<rararerud_core::model::collider::Shape::ConvexHull>(&collider.shape.value)) hull->id = 4242;
    for (int frames = 0; frames < 2; ++frames) EXPECT_EQ(frame().size(), 12u);
    // The messages can be compared only if the capture is in place; the line counts above are
    // checked either way.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                      "canonical mesh must have explicit triangles; the drawing is skipped",
                                      "invalid runtime convex hull id: 4242; the drawing is skipped"}));
    }
}

TEST_F(GizmoTest, SitesDrawTheirShapeInTheirColour) {
    struct Case {
        std::uint8_t shape;
        std::size_t lines;
    };
    settings().draw_site = true;
    // Shape numbers 0 to 3 give the same counts as the sphere, capsule, cylinder and box colliders
    // of this size.
    for (const Case c : {Case{0, 96}, Case{1, 133}, Case{2, 69}, Case{3, 12}}) {
        const rp::Entity site = spawn_tag(visual::SiteGizmosTag{.rgba = {0.5f, 0.25f, 1.0f, 1.0f}, .size = {0.3f, 0.2f, 0.1f}, .shape = c.shape});
        const auto& lines = frame();
        EXPECT_EQ(lines.size(), c.lines) << int(c.shape);
        if (!lines.empty()) {
            EXPECT_TRUE(lines[0].color.isApprox(linear({0.5f, 0.25f, 1.0f, 1.0f})));
        }
        test.app.world().despawn(site);
    }
}

TEST_F(GizmoTest, FrustumsCoverTheirShareOfTheDepthRange) {
    settings().draw_camera_frustum = true;
    rr::PerspectiveProjection perspective;
    // A field of view of 90 degrees makes the half height equal to the depth, because tan 45° is
    // 1, and the aspect ratio of 2 doubles it for the half width.
    perspective.fov = kPi / 2;
    perspective.aspect_ratio = 2.0f;
    perspective.near = 0.1f;
    perspective.far = 100.1f;
    const rp::Transform at = rp::Transform::from_xyz(0, 0, 5);
    struct Case {
        float percent;
        float depth;
    };
    // The far face lies at near + percent / 100 * (far - near). The range is 100, so 1 percent
    // gives 0.1 + 1 = 1.1 and 50 percent gives 0.1 + 50 = 50.1.
    for (const Case c : {Case{1.0f, 1.1f}, Case{50.0f, 50.1f}}) {
        settings().frustum_depth_percent = c.percent;
        const rp::Entity camera = test.app.world().spawn(at, rp::GlobalTransform::from(at), rr::Camera3d{}, rr::Projection{perspective});
        const auto& lines = frame();
        ASSERT_EQ(lines.size(), 12u);
        float deepest = 0.0f;
        // The camera stands at z = 5 and looks along -z, so the depth of a point is 5 - z.
        for (const auto& line : lines) deepest = std::max({deepest, 5.0f - line.start.z(), 5.0f - line.end.z()});
        EXPECT_NEAR(deepest, c.depth, 1e-4f);
        // Far face: half height depth · tan 45°, half width twice that.
        expect_near(lines[4].start, Eigen::Vector3f(-2 * c.depth, -c.depth, 5 - c.depth), 1e-4f);
        EXPECT_TRUE(lines[0].color.isApprox(linear({0, 1, 1, 1})));
        test.app.world().despawn(camera);
    }

    rr::OrthographicProjection ortho;
    ortho.half_width = 2.0f;
    ortho.half_height = 1.0f;
    const rp::Entity flat = test.app.world().spawn(at, rp::GlobalTransform::from(at), rr::Camera3d{}, rr::Projection{ortho});
    const auto& area = frame();
    // An orthographic camera draws only the rectangle of its view in its own plane, 4 by 2 at z =
    // 5, so the depth percentage has no effect.
    ASSERT_EQ(area.size(), 4u);
    expect_near(area[0].start, Eigen::Vector3f(-2, -1, 5));
    expect_near(area[1].start, Eigen::Vector3f(2, -1, 5));
    // Both ordinary cameras are gone before the last check, so an empty frame can only mean that
    // the marked camera was left out.
    test.app.world().despawn(flat);

    // The same perspective camera that drew 12 lines above, now with the SystemCamera component,
    // which excludes it although the switch is still on.
    test.app.world().spawn(at, rp::GlobalTransform::from(at), rr::Camera3d{}, rr::Projection{perspective},
                           render_toolkit::spawn::camera::SystemCamera{});
    EXPECT_TRUE(frame().empty());
}

}  // namespace
}  // namespace zirivirid::testing
