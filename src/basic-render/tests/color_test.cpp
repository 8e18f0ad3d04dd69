/*
 * Renders two differently scaled spheres in one batch and compares the color and depth read back
 * with values worked out on the CPU. For each pixel the test intersects the camera ray with the
 * analytic ellipsoid, passes the hit point's normal and view direction to `shade`, applies
 * exposure and encodes the result with `srgb_byte`. The scene, the materials and the batch camera
 * must be in place before the single `app.update()`, and the targets are read only after it.
 */
#include "batch_fixture.hpp"

#include <numbers>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using testing::BatchTest;

constexpr float kPi = std::numbers::pi_v<float>;

// The standard material's light from one directional light plus the ambient
// light, before exposure.
Eigen::Vector3f shade(const Eigen::Vector3f& base, float perceptual_roughness, const Eigen::Vector3f& n, const Eigen::Vector3f& v,
                      const Eigen::Vector3f& l, float illuminance, float ambient) {
    // The fourth power squares the perceptual roughness twice, so 0.6 gives 0.1296. The floor of
    // 0.089 keeps the highlight term finite for a mirror-smooth input.
    const float a2 = std::pow(std::clamp(perceptual_roughness, 0.089f, 1.0f), 4.0f);
    const float n_dot_l = std::clamp(n.dot(l), 0.0f, 1.0f);
    // The floor keeps the denominator of `vis` above zero even when `n_dot_l` is 0.
    const float n_dot_v = std::max(n.dot(v), 1e-4f);
    const Eigen::Vector3f h = (l + v).normalized();
    const float n_dot_h = std::clamp(n.dot(h), 0.0f, 1.0f);
    const float l_dot_h = std::clamp(l.dot(h), 0.0f, 1.0f);
    const float d_denom = n_dot_h * n_dot_h * (a2 - 1.0f) + 1.0f;
    const float d = a2 / (kPi * d_denom * d_denom);
    const float vis = 0.5f / (n_dot_l * std::sqrt(n_dot_v * n_dot_v * (1 - a2) + a2) + n_dot_v * std::sqrt(n_dot_l * n_dot_l * (1 - a2) + a2));
    // Reflectance is 0.04 facing the surface and rises to 1 at grazing angles.
    const float f = 0.04f + 0.96f * std::pow(1.0f - l_dot_h, 5.0f);
    Eigen::Vector3f color = Eigen::Vector3f::Zero();
    // A surface turned away from the light keeps only the ambient term, which is added without the
    // division by pi.
    if (n_dot_l > 0.0f) color = (base / kPi + Eigen::Vector3f::Constant(d * vis * f)) * illuminance * n_dot_l;
    return color + ambient * base;
}

// Clamps before encoding, so overexposed values become 255; a linear 0.5 becomes 188.
std::uint8_t srgb_byte(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

// Two worlds side by side, each seen from its own camera: a unit sphere, and
// a unit sphere scaled (2, 1, 1), whose shading needs the ellipsoid's normal
// (the inverse transpose of the scale). Every checked pixel matches the
// shading formula at the analytic surface point, and its depth is that
// point's distance along the view axis.
TEST_F(BatchTest, EveryTileIsLitAsItsOwnSurfaceWithTheDepthOfTheSamePixel) {
    constexpr std::uint32_t tile = 96;
    const Eigen::Vector3f base(0.8f, 0.2f, 0.2f);
    const float roughness = 0.6f, illuminance = 2000.0f, ambient = 80.0f;
    const Eigen::Vector3f to_light = Eigen::Vector3f(1.0f, 1.5f, 2.0f).normalized();
    struct World {
        Eigen::Vector3f scale;
        Eigen::Vector3f eye;
    };
    const World worlds[] = {{{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 4.0f}}, {{2.0f, 1.0f, 1.0f}, {1.0f, 0.8f, 5.5f}}};
    std::vector<app::Transform> transforms, cameras;
    std::vector<Eigen::Matrix4f> views;
    for (const World& w : worlds) {
        transforms.push_back(app::Transform().with_scale(w.scale));
        // Aims at the origin, where both spheres are centred.
        cameras.push_back(testing::looking(w.eye, -w.eye));
        views.push_back(testing::view_from_world(cameras.back()));
    }
    rr::StandardMaterial m;
    m.base_color << base, 1.0f;
    m.perceptual_roughness = roughness;
    spawn_batched_mesh(mesh(rr::Mesh::uv_sphere(1.0f, 128, 64)), transforms, std::nullopt, assets<rr::StandardMaterial>().add(std::move(m)));
    app::Transform light;
    // Turns local +Z towards the light, so the light shines along its local -Z.
    light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), to_light);
    world().spawn(rr::DirectionalLight{Eigen::Vector3f::Ones(), illuminance}, light);
    world().resource_mut<rr::AmbientLight>()->brightness = ambient;
    Products products;
    spawn_batch_camera(CameraRenderMode::RgbDepth, 2 * tile, tile, 2, 1, views, products);
    app.update();
    const std::vector<std::uint8_t> color = read<std::uint8_t>(products.target);
    const std::vector<float> depth = read<float>(products.depth_target);
    ASSERT_EQ(color.size(), std::size_t{2} * tile * tile * 4);
    ASSERT_EQ(depth.size(), std::size_t{2} * tile * tile);

    const float exposure = rr::Exposure{}.exposure();
    for (std::size_t w = 0; w < 2; ++w) {
        const Eigen::Vector3f s = worlds[w].scale, eye = worlds[w].eye;
        std::size_t checked = 0, background = 0;
        for (std::uint32_t y = 0; y < tile; ++y) {
            for (std::uint32_t x = 0; x < tile; ++x) {
                // Both tiles share rows 192 pixels wide: pixel (3, 2) of world 1 is at 2 * 192 +
                // 96 + 3 = 483.
                const std::size_t at = y * 2 * tile + w * tile + x;
                const Eigen::Vector3f view_ray = testing::pixel_ray(x, y, tile, tile);
                const Eigen::Vector3f dir = cameras[w].rotation * view_ray;
                // The ray against the ellipsoid: a unit sphere in coordinates divided by the scale.
                const Eigen::Vector3f o = eye.cwiseQuotient(s), d = dir.cwiseQuotient(s);
                // `b` is half the usual linear coefficient. For world 0's central ray, a = 1, b =
                // -4, c = 15 and disc = 1, so t = 3.
                const float a = d.squaredNorm(), b = o.dot(d), c = o.squaredNorm() - 1.0f, disc = b * b - a * c;
                if (disc <= 0.0f) {
                    // A miss counts as background only if its depth is infinite.
                    if (std::isinf(depth[at])) ++background;
                    continue;
                }
                // The smaller root is the near side. Dividing by the scale is linear, so the same
                // `t` holds in world space.
                const float t = (-b - std::sqrt(disc)) / a;
                const Eigen::Vector3f p = eye + t * dir;
                const Eigen::Vector3f n = p.cwiseQuotient(s.cwiseProduct(s)).normalized();
                // `shade` needs unit vectors, so this relies on `pixel_ray` returning a normalized
                // ray.
                const Eigen::Vector3f v = -dir;
                if (n.dot(v) < 0.5f) continue;  // near the outline the facets show
                const Eigen::Vector3f expected = shade(base, roughness, n, v, to_light, illuminance, ambient) * exposure;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(color[at * 4 + k], srgb_byte(expected[k]), 3) << "world " << w << " pixel " << x << "," << y << " channel " << k;
                }
                // Depth is measured along the view axis, so the ray distance is multiplied by the
                // ray's forward component.
                EXPECT_NEAR(depth[at], t * -view_ray.z(), 2e-3f) << "world " << w << " pixel " << x << "," << y;
                ++checked;
            }
        }
        // These minimums stop the test from passing when nearly every pixel was skipped.
        EXPECT_GT(checked, 800u) << "world " << w;
        EXPECT_GT(background, 1000u) << "world " << w;
    }
}

}  // namespace
}  // namespace basic_render
