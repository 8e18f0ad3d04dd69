// Last frame's lit colour carried to this frame's pixels for a plane facing
// the camera: a still camera copies it, a camera moved by a known offset
// finds it at the shifted pixels, with no light where the previous view did
// not see the point, for the sky, and where the previous clip w vanishes.

#include "pre_ray_shader_fixture.hpp"

#include <Eigen/Geometry>

#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 8, kY0 = 4, kSize = 64;
constexpr float kNear = 0.1f;
constexpr float kPlane = 5.0f;

/// A reversed-depth, infinite perspective with a 90 degree field of view on a square viewport.
Eigen::Matrix4f clip_from_view() {
    Eigen::Matrix4f p = Eigen::Matrix4f::Zero();
    p(0, 0) = 1.0f;
    p(1, 1) = 1.0f;
    p(2, 3) = kNear;
    p(3, 2) = -1.0f;
    return p;
}

Eigen::Matrix4f view_from_world_at(const Eigen::Vector3f& eye) {
    return Eigen::Affine3f(Eigen::Translation3f(-eye)).matrix();
}

struct ReprojectionCase {
    const char* name;
    // The previous camera's position; a shift of 1.25 on the plane is 8 pixels.
    Eigen::Vector3f previous_eye;
    bool previous_w_vanishes;
    // Where the previous pixel of viewport pixel p is: p + shift.
    int shift_x, shift_y;
};

class ReprojectionShaderTest : public PreRayShaderTest, public ::testing::WithParamInterface<ReprojectionCase> {};

TEST_P(ReprojectionShaderTest, EachPixelTakesThePreviousColourWhereItsPointWas) {
    const ReprojectionCase& c = GetParam();
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    // The plane z = -5, with a square of sky.
    std::vector<float> depth(std::size_t{kTargetW} * kTargetH, kNear / kPlane);
    const auto sky = [](std::uint32_t x, std::uint32_t y) { return x >= 20 && x < 30 && y >= 40 && y < 50; };
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            if (sky(x, y)) depth[std::size_t{y + kY0} * kTargetW + x + kX0] = 0.0f;
        }
    }
    // Every target texel a different colour, exact in half floats.
    std::vector<Eigen::half> previous;
    for (std::uint32_t y = 0; y < kTargetH; ++y) {
        for (std::uint32_t x = 0; x < kTargetW; ++x) {
            for (const float channel : {float(x), float(y), float(x + y) / 4.0f, 1.0f}) previous.push_back(Eigen::half(channel));
        }
    }
    upload(v.depth, depth);
    upload(v.previous_radiance, previous);

    SsgiViewRecord view = view_at(v, kX0, kY0);
    view.clip_from_view = clip_from_view();
    view.view_from_clip = view.clip_from_view.inverse();
    view.clip_from_world = view.clip_from_view * view_from_world_at(Eigen::Vector3f::Zero());
    view.world_from_clip = view.clip_from_world.inverse();
    SsgiPreviousViewRecord last;
    last.clip_from_world = clip_from_view() * view_from_world_at(c.previous_eye);
    if (c.previous_w_vanishes) {
        // Every point at the previous view's centre, with a clip w too small to divide by.
        last.clip_from_world.setZero();
        last.clip_from_world(3, 3) = 1e-7f;
    }
    passes->set_records(view, last, {}, settings_of(v, 2));
    run([&](gpu::CommandRecorder& r) { passes->reproject(r, v); });

    const std::vector<Eigen::Vector4f> radiance = read_rgba(v.radiance);
    std::size_t wrong = 0, lit = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const int sx = int(x) + c.shift_x, sy = int(y) + c.shift_y;
            const bool seen = !c.previous_w_vanishes && !sky(x, y) && sx >= 0 && sx < int(kSize) && sy >= 0 && sy < int(kSize);
            Eigen::Vector4f expected = Eigen::Vector4f::Zero();
            if (seen) {
                const std::size_t i = (std::size_t(sy + int(kY0)) * kTargetW + std::size_t(sx + int(kX0))) * 4;
                expected = Eigen::Vector4f(float(previous[i]), float(previous[i + 1]), float(previous[i + 2]), float(previous[i + 3]));
            }
            lit += seen;
            wrong += radiance[std::size_t{y} * kSize + x] != expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
    if (!c.previous_w_vanishes) {
        EXPECT_GT(lit, kSize * kSize / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, ReprojectionShaderTest,
                         ::testing::Values(ReprojectionCase{"Still", Eigen::Vector3f::Zero(), false, 0, 0},
                                           // Moved right and up: the plane was seen 8 pixels further left and down.
                                           ReprojectionCase{"MovedRightAndUp", Eigen::Vector3f(1.25f, 1.25f, 0.0f), false, -8, 8},
                                           ReprojectionCase{"MovedLeftByThree", Eigen::Vector3f(-0.46875f, 0.0f, 0.0f), false, 3, 0},
                                           ReprojectionCase{"PreviousClipWVanishes", Eigen::Vector3f::Zero(), true, 0, 0}),
                         [](const ::testing::TestParamInfo<ReprojectionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_toolkit::ssgi::testing
