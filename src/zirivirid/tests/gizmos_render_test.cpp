// Gizmo outlines as drawn: the lit pixels of a box collider and of a hinge
// arrow lie on the projections of their edges, within one pixel.

#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/visual/gizmo_tags.hpp>

#include <render_platform/render/projection.hpp>
#include <test_support/render_fixture.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace rr = render_platform::render;
using rr::testing::pixel;
using rr::testing::Rgba;

// One pixel is the tolerance of the checks below, so this size also sets how precise they are.
constexpr std::uint32_t kSize = 96;
// The clear colour as bytes. It has to match the ClearColor set in SetUp, because a pixel counts
// as drawn when it differs from this value.
const Rgba kBackground{0, 0, 255, 255};

struct Segment {
    Eigen::Vector2f a, b;
};

// Distance from p to the nearest point of the segment. Clamping t keeps that point between the
// ends: for a = (0, 0), b = (10, 0) and p = (12, 0), t is 1.2, becomes 1, and the distance is 2.
// The ends must differ, since the division is by the squared length.
float distance_to(const Segment& s, const Eigen::Vector2f& p) {
    const Eigen::Vector2f d = s.b - s.a;
    const float t = std::clamp((p - s.a).dot(d) / d.squaredNorm(), 0.0f, 1.0f);
    return (s.a + t * d - p).norm();
}

class GizmoRenderTest : public rr::testing::RenderTest {
protected:
    void SetUp() override {
        // The base fixture is set up first because the lines after it use its world and app.
        RenderTest::SetUp();
        world().insert_resource(rr::ClearColor{Eigen::Vector4f(0, 0, 1, 1)});
        world().insert_resource(simulation(pendulum()));
        app.add_plugins(gizmos::MultibodyGizmosPlugin());
        image = target(kSize, kSize);
        // The line of sight runs through the world origin, and both tests place their shapes close
        // to it.
        eye = rr::testing::looking(Eigen::Vector3f(2.0f, -2.5f, 3.0f), Eigen::Vector3f(-2.0f, 2.5f, -3.0f));
        spawn_camera(image, eye);
    }

    gizmos::GizmosSettings& settings() { return world().resource_mut<gizmos::GizmosSettings>().bypass_change_detection(); }

    /// Pixel coordinates of a world point, as the camera projects it (clip y points up).
    Eigen::Vector2f project(const Eigen::Vector3f& point) const {
        // Follows a point through the camera: the inverse of the camera's pose takes it to view
        // space, the default projection to clip space, and the division by w to the range -1 to 1.
        // The centre (0, 0) lands on pixel (48, 48), and y = 1 lands on row 0 because rows count
        // downwards.
        const Eigen::Matrix4f view = rp::GlobalTransform::from(eye).to_matrix().inverse();
        const Eigen::Vector4f clip = rr::Projection{}.matrix() * view * point.homogeneous();
        const Eigen::Vector2f ndc = clip.head<2>() / clip.w();
        return {(ndc.x() + 1.0f) / 2.0f * kSize, (1.0f - ndc.y()) / 2.0f * kSize};
    }

    /// Every drawn pixel's centre lies within one pixel of a segment, and
    /// every segment is drawn along its length.
    void expect_drawn_on(const rr::Image& drawn, const std::vector<Segment>& segments) {
        std::size_t lit = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                if (pixel(drawn, x, y) == kBackground) continue;
                ++lit;
                const Eigen::Vector2f centre(x + 0.5f, y + 0.5f);
                float nearest = 1e9f;
                for (const Segment& s : segments) nearest = std::min(nearest, distance_to(s, centre));
                EXPECT_LE(nearest, 1.0f) << "pixel " << x << ", " << y;
            }
        }
        // On a blank image the loop above has nothing to check and would pass, so a minimum of
        // drawn pixels is required.
        EXPECT_GT(lit, 20u);
        for (const Segment& s : segments) {
            // Samples nine inner points at tenths of the length. The two ends are left out, which
            // is why the arrow test checks them itself.
            for (int k = 1; k < 10; ++k) {
                const Eigen::Vector2f on = s.a + (s.b - s.a) * (k / 10.0f);
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        const int x = int(on.x()) + dx, y = int(on.y()) + dy;
                        // The bounds are tested before the pixel is read, since the 3 by 3
                        // neighbourhood of a point near the border reaches outside the image.
                        found = x >= 0 && y >= 0 && x < int(kSize) && y < int(kSize) && pixel(drawn, x, y) != kBackground;
                    }
                EXPECT_TRUE(found) << "segment point " << on.transpose();
            }
        }
    }

    rp::Handle<rr::Image> image;
    rp::Transform eye;
};

TEST_F(GizmoRenderTest, ABoxColliderIsDrawnOnItsProjectedEdges) {
    settings().draw_collider = true;
    visual::ColliderGizmosTag tag;
    tag.geometry.shape = tsd::multibody::geom::ShapeType::Box;
    tag.geometry.size = {0.5f, 0.3f, 0.2f};
    // Colliders owned by a link follow draw_collider, the switch turned on above.
    tag.owner = visual::ColliderOwnerKind::link;
    rp::Transform placed = rp::Transform::from_xyz(0.1f, -0.1f, 0.0f);
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitZ()));
    world().spawn(placed, rp::GlobalTransform::from(placed), tag);
    std::vector<Segment> edges;
    const Eigen::Vector3f half(0.5f, 0.3f, 0.2f);
    // The low three bits of i choose the sign on x, y and z: i = 5 is binary 101 and gives (+, -,
    // +). The corner is then rotated and moved like the spawned entity.
    const auto corner = [&](int i) {
        const Eigen::Vector3f signs(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        return project(placed.translation + placed.rotation * signs.cwiseProduct(half));
    };
    // Two corners share an edge when their numbers differ in one bit. Taking only pairs where that
    // bit is clear in i lists each of the 12 edges once.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if ((i & bit) == 0) edges.push_back({corner(i), corner(i | bit)});
    expect_drawn_on(capture(image), edges);
}

TEST_F(GizmoRenderTest, AHingeArrowIsAsLongAsTheJointSize) {
    settings().draw_joint = true;
    // Differs from the default of 1, so an arrow that ignored the setting would have the wrong
    // length.
    settings().joint_size = 1.3f;
    const rp::Transform at = rp::Transform::from_xyz(-0.4f, 0.2f, 0.1f);
    world().spawn(at, rp::GlobalTransform::from(at), visual::JointGizmosTag{.kind = 0, .axis = Eigen::Vector3f::UnitY()});
    const Eigen::Vector3f start = at.translation, end = at.translation + Eigen::Vector3f(0, 1.3f, 0);
    // The shaft and the head's four segments a tenth of the length back from the tip.
    std::vector<Segment> arrow{{project(start), project(end)}};
    const Eigen::Vector3f along = Eigen::Vector3f::UnitY(), across = along.unitOrthogonal(), other = along.cross(across);
    // The head reaches back 0.13, a tenth of 1.3, and out to each side by half of that, 0.065.
    for (const Eigen::Vector3f& side : {across, Eigen::Vector3f(-across), other, Eigen::Vector3f(-other)})
        arrow.push_back({project(end), project(end - along * 0.13f + side * 0.065f)});
    const rr::Image drawn = capture(image);
    expect_drawn_on(drawn, arrow);
    // Lit pixels reach both ends of the projected shaft.
    float from_start = 1e9f, from_end = 1e9f;
    // Finds the drawn pixel nearest to each end of the shaft. An arrow that is too short passes
    // the check that pixels lie on the segments, but leaves a gap at the tip here.
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            if (pixel(drawn, x, y) == kBackground) continue;
            from_start = std::min(from_start, (Eigen::Vector2f(x + 0.5f, y + 0.5f) - arrow[0].a).norm());
            from_end = std::min(from_end, (Eigen::Vector2f(x + 0.5f, y + 0.5f) - arrow[0].b).norm());
        }
    EXPECT_LE(from_start, 1.0f);
    EXPECT_LE(from_end, 1.0f);
}

}  // namespace
}  // namespace zirivirid::testing
