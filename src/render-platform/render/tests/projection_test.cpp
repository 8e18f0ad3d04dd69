/*
 * Checks the projection matrices on the CPU alone, without a device. Points in view space are
 * multiplied by a matrix and divided by w, and the results are compared with closed forms;
 * view_distance() is checked as the inverse of that mapping. update() is checked for how it fits
 * each kind of projection to a target size.
 */
#include <render_platform/render/projection.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace render_platform::render {
namespace {

// Takes a positive distance and places the point on the -Z side. The sideways offset of 0.3 and
// -0.2 shows that depth does not depend on where in the view a point lies.
float depth_of(const Eigen::Matrix4f& clip_from_view, float distance) {
    const Eigen::Vector4f clip = clip_from_view * Eigen::Vector4f(0.3f, -0.2f, -distance, 1.0f);
    return clip.z() / clip.w();
}

TEST(Projection, PerspectiveIsReversedWithInfiniteFarPlane) {
    PerspectiveProjection p;
    p.near = 0.25f;
    p.fov = 1.0f;
    p.aspect_ratio = 2.0f;
    const Eigen::Matrix4f m = p.matrix();
    struct Case {
        float distance, depth;
    };
    // Depth is near / distance: 0.25 / 2.5 = 0.1, and 0.25 / 2500 = 1e-4. The near plane itself
    // gives 1.
    for (const Case c : {Case{0.25f, 1.0f}, Case{0.5f, 0.5f}, Case{2.5f, 0.1f}, Case{2500.0f, 1e-4f}}) {
        EXPECT_NEAR(depth_of(m, c.distance), c.depth, 1e-6f) << c.distance;
        EXPECT_NEAR(p.view_distance(c.depth), c.distance, 1e-5f * c.distance) << c.depth;
    }
    EXPECT_EQ(p.view_distance(0.0f), std::numeric_limits<float>::infinity());
    // A point at infinity projects to depth 0 exactly.
    const Eigen::Vector4f far = m * Eigen::Vector4f(0, 0, -1, 0);
    // The point has w = 0, so the matrix's translation column drops out and z must be exactly
    // zero, not merely small.
    EXPECT_EQ(far.z(), 0.0f);
    // Field of view and aspect: the top edge at distance d sits at y = d tan(fov/2).
    const float d = 3.0f;
    const Eigen::Vector4f top = m * Eigen::Vector4f(0, d * std::tan(0.5f), -d, 1);
    EXPECT_NEAR(top.y() / top.w(), 1.0f, 1e-6f);
    // The aspect ratio of 2 makes the view twice as wide as it is high, hence the factor 2 at the
    // right edge.
    const Eigen::Vector4f right = m * Eigen::Vector4f(2 * d * std::tan(0.5f), 0, -d, 1);
    EXPECT_NEAR(right.x() / right.w(), 1.0f, 1e-6f);
}

TEST(Projection, OrthographicIsReversedAndLinear) {
    OrthographicProjection p;
    p.near = 1.0f;
    p.far = 11.0f;
    Projection projection{p};
    projection.update(200.0f, 100.0f);
    // The projection holds its own copy of p, so the fitted extents are read from the variant; p
    // keeps its old ones.
    const auto& fitted = std::get<OrthographicProjection>(projection.kind);
    EXPECT_FLOAT_EQ(fitted.half_width, 100.0f);
    EXPECT_FLOAT_EQ(fitted.half_height, 50.0f);
    const Eigen::Matrix4f m = projection.matrix();
    struct Case {
        float distance, depth;
    };
    // Depth falls linearly from 1 at near to 0 at far: (11 - 6) / 10 = 0.5.
    for (const Case c : {Case{1.0f, 1.0f}, Case{6.0f, 0.5f}, Case{11.0f, 0.0f}}) {
        EXPECT_NEAR(depth_of(m, c.distance), c.depth, 1e-6f) << c.distance;
        EXPECT_NEAR(projection.view_distance(c.depth), c.distance, 1e-5f) << c.depth;
    }
}

TEST(Projection, UpdateFitsTheTarget) {
    Projection perspective;
    perspective.update(300.0f, 100.0f);
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(perspective.kind).aspect_ratio, 3.0f);
    perspective.update(0.0f, 100.0f);  // a zero-sized target keeps the last fit
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(perspective.kind).aspect_ratio, 3.0f);

    OrthographicProjection ortho;
    // The fixed height times the scale is 8 units, so half the height is 4; the 3:1 target makes
    // half the width 12.
    ortho.scaling_mode = ScalingFixedVertical{4.0f};
    ortho.scale = 2.0f;
    Projection fixed{ortho};
    fixed.update(300.0f, 100.0f);
    EXPECT_FLOAT_EQ(std::get<OrthographicProjection>(fixed.kind).half_height, 4.0f);
    EXPECT_FLOAT_EQ(std::get<OrthographicProjection>(fixed.kind).half_width, 12.0f);
}

}  // namespace
}  // namespace render_platform::render
