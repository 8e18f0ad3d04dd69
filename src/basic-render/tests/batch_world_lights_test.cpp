#include "batch_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using testing::BatchHarness;

constexpr std::uint32_t kTile = 64;
constexpr float kPower = 20000.0f, kHeight = 1.0f, kRange = 100.0f;

// A camera 4 above the plane y = 0 at `x`, looking (nearly) straight down.
app::Transform eye_over(float x) { return testing::looking({x, 4.0f, 0.01f}, {0.0f, -1.0f, -0.0025f}); }

float srgb(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    return 255.0f * (c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f);
}

// The pixel of a tile seen from `eye` whose ray meets the plane nearest to `point`.
std::pair<std::uint32_t, std::uint32_t> pixel_over(const app::Transform& eye, const Eigen::Vector3f& point) {
    std::pair<std::uint32_t, std::uint32_t> best{0, 0};
    float nearest = std::numeric_limits<float>::infinity();
    for (std::uint32_t y = 0; y < kTile; ++y) {
        for (std::uint32_t x = 0; x < kTile; ++x) {
            const Eigen::Vector3f dir = eye.rotation * testing::pixel_ray(x, y, kTile, kTile);
            if (dir.y() >= 0.0f) continue;
            const Eigen::Vector3f hit = eye.translation - eye.translation.y() / dir.y() * dir;
            const float d = (hit - point).squaredNorm();
            if (d < nearest) nearest = d, best = {x, y};
        }
    }
    return best;
}

// The exposed diffuse radiance of a white rough plane at `ground` under a
// point light at `light` (seen from above, where the specular share vanishes).
float closed_form(const Eigen::Vector3f& light, const Eigen::Vector3f& ground) {
    const Eigen::Vector3f to_light = light - ground;
    const float d2 = to_light.squaredNorm();
    const float window = std::pow(std::clamp(1.0f - d2 * d2 / std::pow(kRange, 4.0f), 0.0f, 1.0f), 2.0f);
    const float pi = std::numbers::pi_v<float>;
    return (1.0f / pi) * (kPower / (4.0f * pi)) * window / d2 * (to_light.y() / std::sqrt(d2)) * rr::Exposure{}.exposure();
}

struct Light {
    Eigen::Vector3f position;
    // None: layer 0.
    std::optional<std::size_t> layer;
};

// One tile per eye over a bare white plane lit by `lights` alone; the
// camera gives the worlds `world_layers` (none: every light for every tile).
std::vector<std::uint8_t> draw(BatchHarness& h, const std::vector<Light>& lights, const std::vector<app::Transform>& eyes,
                               std::vector<app::RenderLayers> world_layers) {
    h.start(1);
    rr::StandardMaterial white;
    white.perceptual_roughness = 1.0f;
    white.reflectance = 0.0f;
    const auto material = h.assets<rr::StandardMaterial>().add(std::move(white));
    const std::size_t worlds = eyes.size();
    h.spawn_batched_mesh(h.mesh(rr::Mesh::plane(400.0f)), std::vector<app::Transform>(worlds, app::Transform()), std::nullopt, material);
    for (const Light& light : lights) {
        rr::PointLight point;
        point.intensity = kPower;
        point.range = kRange;
        const app::Entity e = h.world().spawn(point, app::Transform::from_translation(light.position));
        if (light.layer) h.world().insert(e, app::RenderLayers::layer(*light.layer));
    }
    h.world().resource_mut<rr::AmbientLight>()->brightness = 0.0f;
    std::vector<Eigen::Matrix4f> views;
    for (const app::Transform& eye : eyes) views.push_back(testing::view_from_world(eye));
    BatchHarness::Products products;
    const auto rows = static_cast<std::uint32_t>(worlds);
    const app::Entity camera = h.spawn_batch_camera(CameraRenderMode::Rgb, kTile, rows * kTile, 1, rows, std::move(views), products);
    h.world().get_mut<multi_view::camera::BatchedCamera>(camera).write().world_layers = std::move(world_layers);
    h.app.update();
    std::vector<std::uint8_t> color = h.read<std::uint8_t>(products.target);
    h.expect_validation_clean();
    EXPECT_EQ(color.size(), worlds * kTile * kTile * 4);
    return color;
}

float red(const std::vector<std::uint8_t>& color, std::size_t tile, std::pair<std::uint32_t, std::uint32_t> p) {
    return static_cast<float>(color[((tile * kTile + p.second) * kTile + p.first) * 4]);
}

// Three worlds, each spawning a point light for itself on its own layer:
// world 0 at x = -1.5, world 1 at x = +1.5; world 2 one at x = -1.5 on a
// layer no world has, and no entry in the camera's list. Each tile is lit
// by its own world's light alone (under the other world's light it gets
// only its own light's far fall-off), world 2's tile by none.
TEST(BatchWorldLights, EachTileIsLitByItsOwnWorldsLightsAlone) {
    const Eigen::Vector3f at[] = {{-1.5f, kHeight, 0.0f}, {1.5f, kHeight, 0.0f}};
    const std::vector<Light> lights = {{at[0], 10}, {at[1], 11}, {at[0], 12}};
    const app::Transform eye = eye_over(0.0f);
    BatchHarness h;
    const std::vector<std::uint8_t> color = draw(h, lights, {eye, eye, eye}, {app::RenderLayers::layer(10), app::RenderLayers::layer(11)});
    ASSERT_FALSE(color.empty());
    for (std::size_t w = 0; w < 2; ++w) {
        for (const Eigen::Vector3f& light : at) {
            const Eigen::Vector3f ground(light.x(), 0.0f, 0.0f);
            EXPECT_NEAR(red(color, w, pixel_over(eye, ground)), srgb(closed_form(at[w], ground)), 3.0f) << "world " << w << " at x " << light.x();
        }
    }
    float brightest = 0.0f;
    for (std::uint32_t y = 0; y < kTile; ++y) {
        for (std::uint32_t x = 0; x < kTile; ++x) brightest = std::max(brightest, red(color, 2, {x, y}));
    }
    EXPECT_EQ(brightest, 0.0f) << "world 2 is lit by a light of no world";
}

// More lights than a view takes, all shared: 64 by the batch camera (at
// the origin) and one by a world far away. The far world's tile takes the
// lights nearest to its own camera, so its own light lights it.
TEST(BatchWorldLights, ATileTakesTheLightsNearestToItsOwnCamera) {
    std::vector<Light> lights;
    for (int i = 0; i < 64; ++i) lights.push_back({Eigen::Vector3f(0.05f * static_cast<float>(i), -2.0f, 0.0f), std::nullopt});
    const Eigen::Vector3f far_light(60.0f, kHeight, 0.0f);
    lights.push_back({far_light, std::nullopt});
    const app::Transform near_eye = eye_over(0.0f), far_eye = eye_over(60.0f);
    BatchHarness h;
    const std::vector<std::uint8_t> color = draw(h, lights, {near_eye, far_eye}, {});
    ASSERT_FALSE(color.empty());
    const Eigen::Vector3f ground(60.0f, 0.0f, 0.0f);
    EXPECT_NEAR(red(color, 1, pixel_over(far_eye, ground)), srgb(closed_form(far_light, ground)), 3.0f);
}

}  // namespace
}  // namespace basic_render
