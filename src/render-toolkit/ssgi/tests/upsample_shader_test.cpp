// The composite against the formula computed here, for a dielectric, a
// metal and the sky seen by a perspective camera and by an orthographic
// one (whose view direction is fixed), written at target pixels.

#include "ssgi_test_scene.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

// A floor is drawn on the CPU, its material and shading normal are overwritten, and constant light
// is uploaded for the whole viewport, so the result varies only with material, view direction and
// sky. The same formula is then evaluated on the CPU for each pixel. The light textures are filled
// per viewport pixel, but both outputs are read at target texels, offset by the viewport's corner.
constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 12, kY0 = 5, kSize = 64;

struct Material {
    std::uint32_t base;  // sRGB bytes r | g << 8 | b << 16
    std::uint32_t roughness, metallic;
};

/// The G-buffer's bytes as the shader unpacks them, and the composite it should write.
struct Composite {
    Eigen::Vector4f ssgi;
    float ssao;
};

// Diffuse light is weighed by the albedo, and reflected light by the usual analytic fit of the
// split-sum environment BRDF, which turns roughness and view angle into a scale A and a bias B for
// f0.
Composite expected_composite(const Material& m, const Eigen::Vector3f& n, const Eigen::Vector3f& to_eye, const Eigen::Vector4f& irradiance,
                             const Eigen::Vector4f& reflection) {
    const Eigen::Array3f base(float(m.base & 255u) / 255.0f, float((m.base >> 8) & 255u) / 255.0f, float((m.base >> 16) & 255u) / 255.0f);
    // Decodes with a plain power of 2.2, not the piecewise sRGB curve.
    const Eigen::Array3f albedo = base.pow(2.2f);
    // The reflectance byte of 128 must match the one that gbuffer_texel writes.
    const float metallic = float(m.metallic) / 255.0f, reflectance = 128.0f / 255.0f, dielectric = 1.0f - metallic;
    // The floor applies to the roughness before squaring, so the squared value never falls below
    // about 0.008.
    float a = std::clamp(float(m.roughness) / 255.0f, 0.089f, 1.0f);
    a *= a;
    // to_eye need not have unit length. The lower bound keeps surfaces facing away from giving a
    // zero or negative cosine.
    const float n_dot_v = std::max(n.dot(to_eye.normalized()), 0.0001f);
    const Eigen::Array4f k = a * Eigen::Array4f(-1.0f, -0.0275f, -0.572f, 0.022f) + Eigen::Array4f(1.0f, 0.0425f, 1.04f, -0.04f);
    const float a004 = std::min(k.x() * k.x(), std::exp2(-9.28f * n_dot_v)) * k.x() + k.y();
    const float A = -1.04f * a004 + k.z(), B = 1.04f * a004 + k.w();
    // A dielectric reflects 0.16 * 0.502 * 0.502 = 0.040 head on, in all channels; a full metal
    // reflects its albedo.
    const Eigen::Array3f f0 = 0.16f * reflectance * reflectance * dielectric + albedo * metallic;
    Composite c;
    // A full metal has a dielectric share of 0, so it gets no irradiance at all and shows only the
    // reflection.
    c.ssgi.head<3>() = (irradiance.head<3>().array() * dielectric * albedo + reflection.head<3>().array() * (f0 * A + B)).matrix();
    c.ssgi.w() = 1.0f - reflection.w();
    // The occlusion travels in the irradiance's alpha. A full metal gets 1 instead, so here the
    // left half expects 0.75 and the right half 1.
    c.ssao = dielectric > 0.0f ? irradiance.w() : 1.0f;
    return c;
}

class UpsampleShaderTest : public PreRayShaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UpsampleShaderTest, TheCompositeWeighsLightByTheMaterialAndWritesTheSkyAsZero) {
    const bool orthographic = GetParam();
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    // Left half a red dielectric, right half a gold metal, both on a floor; the sky above it.
    const Material dielectric{0x2020c0u, 150, 0}, metal{0x40b0e0u, 60, 255};
    // Only rays pointing down reach the floor at y = -1, so rows 0 to 31 are sky and rows 32 to 63
    // are floor.
    SceneImages scene = draw_scene(v, kX0, kY0, {ScenePlane{Eigen::Vector3f::UnitY(), -1.0f}});
    SsgiViewRecord record = scene_view_record(v, kX0, kY0);
    if (orthographic) {
        // Looking down -z; depth 1 at z = 0 falling to 0 at z = -10.
        Eigen::Matrix4f p = Eigen::Matrix4f::Identity();
        p(0, 0) = p(1, 1) = 0.25f;
        p(2, 2) = 0.1f;
        p(2, 3) = 1.0f;
        // The depths drawn for the perspective camera are kept. They still separate floor from
        // sky, and the expected view direction of this camera does not depend on position.
        record.clip_from_view = record.clip_from_world = p;
        record.view_from_clip = record.world_from_clip = p.inverse();
    }
    // Every channel has its own value within each light, so swapped channels would show, and all
    // are exact in half floats.
    const Eigen::Vector4f irradiance(0.5f, 0.25f, 0.125f, 0.75f), reflection(0.25f, 0.5f, 1.0f, 0.625f);
    // Tilted away from the floor's own normal, so that the orthographic view direction meets it at
    // a cosine of 0.6 instead of 0.
    const Eigen::Vector3f n = Eigen::Vector3f(0.0f, 0.8f, 0.6f).normalized();
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t t = std::size_t{y + kY0} * kTargetW + x + kX0;
            if (scene.plane_of[std::size_t{y} * kSize + x] < 0) continue;
            const Material& m = x < kSize / 2 ? dielectric : metal;
            scene.gbuffer[t] = gbuffer_texel(m.roughness, m.metallic, n, m.base);
            // The prepass normals are overwritten along with the G-buffer, so both hold the tilted
            // normal.
            for (int c = 0; c < 3; ++c) scene.normals[t * 4 + std::size_t(c)] = Eigen::half(n[c]);
        }
    }
    upload(v.depth, scene.depth);
    upload(v.gbuffer, scene.gbuffer);
    upload(v.prepass_normals, scene.normals);
    const auto constant = [&](const Eigen::Vector4f& value) {
        std::vector<Eigen::half> h;
        for (std::size_t i = 0; i < std::size_t{kSize} * kSize; ++i) {
            for (int c = 0; c < 4; ++c) h.push_back(Eigen::half(value[c]));
        }
        return h;
    };
    upload(v.radiance, constant(irradiance));
    upload(v.reflection, constant(reflection));
    passes->set_records(record, {}, {}, settings_of(v));
    run([&](gpu::CommandRecorder& r) { passes->upsample(r, v); });

    const std::vector<Eigen::Vector4f> ssgi = read_rgba(v.ssgi);
    const std::vector<float> ssao = read_r(v.ssao);
    std::size_t wrong = 0, sky = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t t = std::size_t{y + kY0} * kTargetW + x + kX0;
            Composite expected{Eigen::Vector4f::Zero(), 0.0f};
            if (scene.plane_of[std::size_t{y} * kSize + x] < 0) {
                ++sky;
            } else {
                const Eigen::Vector3f ray = pixel_ray(v, float(x), float(y));
                // Scaling the ray by -1 / ray.y brings it to the floor at y = -1, and negating
                // that point gives the vector back to the eye at the origin. For ray.y = -0.5 the
                // factor is 2. Floor pixels have a negative ray.y, so the factor is positive.
                const Eigen::Vector3f to_eye = orthographic ? Eigen::Vector3f::UnitZ() : Eigen::Vector3f(-ray * (-1.0f / ray.y()));
                expected = expected_composite(x < kSize / 2 ? dielectric : metal, n, to_eye, irradiance, reflection);
            }
            // One error covers both outputs, so a wrong occlusion fails the pixel even when its
            // colour is right.
            const float error = std::max((ssgi[t] - expected.ssgi).cwiseAbs().maxCoeff(), std::abs(ssao[t] - expected.ssao));
            if (error > 3e-3f && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << ssgi[t].transpose() << " | " << ssao[t] << " not "
                              << expected.ssgi.transpose() << " | " << expected.ssao;
            }
        }
    }
    // The upper half holds 32 * 64 = 2048 sky pixels; the check makes sure that the zero case was
    // really exercised.
    EXPECT_GT(sky, 1000u);
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cameras, UpsampleShaderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Orthographic" : "Perspective"); });

}  // namespace
}  // namespace render_toolkit::ssgi::testing
