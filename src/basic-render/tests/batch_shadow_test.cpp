#include "batch_fixture.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using testing::BatchHarness;

constexpr std::uint32_t kTile = 128;
constexpr float kIlluminance = 2000.0f, kAmbient = 80.0f;
// The unit box rests 0.5 above the plane y = 0.
constexpr float kBoxBottom = 0.5f;
const Eigen::Vector3f kLightDirection = Eigen::Vector3f(0.6f, -1.0f, 0.3f).normalized();

std::uint8_t srgb_byte(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

// Where the ray from `origin` along `dir` enters the unit box centred at
// `centre`, or infinity.
float hit_box(const Eigen::Vector3f& origin, const Eigen::Vector3f& dir, const Eigen::Vector3f& centre) {
    float near = 0.0f, far = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        const float lo = centre[a] - 0.5f, hi = centre[a] + 0.5f;
        if (std::abs(dir[a]) < 1e-9f) {
            if (origin[a] < lo || origin[a] > hi) return std::numeric_limits<float>::infinity();
            continue;
        }
        float t0 = (lo - origin[a]) / dir[a], t1 = (hi - origin[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
    }
    return near <= far ? near : std::numeric_limits<float>::infinity();
}

enum class Seen : std::uint8_t { other, lit, shadow };

struct Scene {
    std::vector<Eigen::Vector3f> boxes;  // box centre per world
    std::vector<app::Transform> cameras;
    // Empty: one sun along `kLightDirection` for every world; else world w's
    // own sun along suns[w], on a layer of that world alone.
    std::vector<Eigen::Vector3f> suns = {};

    Eigen::Vector3f sun(std::size_t w) const { return suns.empty() ? kLightDirection : suns[w]; }
};

// What each pixel of tile `w` shows by the closed form: the plane lit or in
// the box's shadow, or something else (the box, the sky).
std::vector<Seen> expected(const Scene& scene, std::size_t w, bool shadows) {
    std::vector<Seen> seen(kTile * kTile, Seen::other);
    for (std::uint32_t y = 0; y < kTile; ++y) {
        for (std::uint32_t x = 0; x < kTile; ++x) {
            const Eigen::Vector3f eye = scene.cameras[w].translation;
            const Eigen::Vector3f dir = scene.cameras[w].rotation * testing::pixel_ray(x, y, kTile, kTile);
            if (dir.y() >= 0.0f) continue;
            const float t = -eye.y() / dir.y();
            if (hit_box(eye, dir, scene.boxes[w]) < t) continue;
            const Eigen::Vector3f p = eye + t * dir;
            const bool blocked = std::isfinite(hit_box(p, -scene.sun(w), scene.boxes[w]));
            seen[y * kTile + x] = shadows && blocked ? Seen::shadow : Seen::lit;
        }
    }
    return seen;
}

// What keeps the box from casting, if anything.
enum class Box : std::uint8_t { casts, not_a_caster, off_the_lights_layers, blended };

// Draws the scene's worlds, a plane and a box each, on `shards` devices.
std::vector<std::uint8_t> draw(BatchHarness& h, const Scene& scene, bool shadows, std::uint32_t shards, Box box = Box::casts) {
    h.start(shards);
    rr::StandardMaterial white;
    white.perceptual_roughness = 1.0f;
    white.reflectance = 0.0f;
    const auto material = h.assets<rr::StandardMaterial>().add(white);
    if (box == Box::blended) white.alpha_mode = rr::AlphaBlend{};
    const auto box_material = h.assets<rr::StandardMaterial>().add(std::move(white));
    const std::size_t worlds = scene.boxes.size();
    std::vector<app::Transform> boxes, planes(worlds, app::Transform());
    std::vector<Eigen::Matrix4f> views;
    for (std::size_t w = 0; w < worlds; ++w) {
        boxes.push_back(app::Transform::from_translation(scene.boxes[w]));
        views.push_back(testing::view_from_world(scene.cameras[w]));
    }
    h.spawn_batched_mesh(h.mesh(rr::Mesh::plane(40.0f)), planes, std::nullopt, material);
    const app::Entity cube = h.spawn_batched_mesh(h.mesh(rr::Mesh::cuboid(1.0f, 1.0f, 1.0f)), boxes, std::nullopt, box_material);
    if (box == Box::not_a_caster) h.world().insert(cube, rr::NotShadowCaster{});
    if (box == Box::off_the_lights_layers) h.world().insert(cube, app::RenderLayers::layer(3));
    rr::DirectionalLight sun{Eigen::Vector3f::Ones(), kIlluminance};
    sun.shadows_enabled = shadows;
    for (std::size_t l = 0; l < std::max<std::size_t>(scene.suns.size(), 1); ++l) {
        app::Transform light;
        light.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), scene.sun(l));
        const app::Entity spawned = h.world().spawn(sun, light);
        if (!scene.suns.empty()) h.world().insert(spawned, app::RenderLayers::layer(10 + l));
    }
    h.world().resource_mut<rr::AmbientLight>()->brightness = kAmbient;
    BatchHarness::Products products;
    // Tiles stacked in rows, so that two shards draw one each.
    const app::Entity eye = h.spawn_batch_camera(CameraRenderMode::Rgb, kTile, static_cast<std::uint32_t>(worlds) * kTile, 1,
                                                 static_cast<std::uint32_t>(worlds), views, products);
    // The camera sees the box on either layer; the light is on layer 0 alone.
    h.world().insert(eye, app::RenderLayers::layer(0).with(3));
    if (!scene.suns.empty()) {
        auto& world_layers = h.world().get_mut<multi_view::camera::BatchedCamera>(eye).write().world_layers;
        for (std::size_t w = 0; w < worlds; ++w) world_layers.push_back(app::RenderLayers::layer(10 + w));
    }
    h.app.update();
    std::vector<std::uint8_t> color = h.read<std::uint8_t>(products.target);
    h.expect_validation_clean();
    return color;
}

// Every plane pixel of every tile is lit or ambient-only as the closed form
// says; a pixel may differ only within 1 px of the analytic shadow's edge.
void expect_tiles(const std::vector<std::uint8_t>& color, const Scene& scene, bool shadows, std::size_t min_shadow, const char* label) {
    const std::size_t worlds = scene.boxes.size();
    ASSERT_EQ(color.size(), worlds * kTile * kTile * 4);
    const std::uint8_t ambient = srgb_byte(kAmbient * rr::Exposure{}.exposure());
    for (std::size_t w = 0; w < worlds; ++w) {
        const std::vector<Seen> seen = expected(scene, w, shadows);
        std::size_t shadowed = 0, lit = 0, wrong = 0;
        for (std::uint32_t y = 1; y + 1 < kTile; ++y) {
            for (std::uint32_t x = 1; x + 1 < kTile; ++x) {
                const Seen want = seen[y * kTile + x];
                if (want == Seen::other) continue;
                const std::uint8_t red = color[((w * kTile + y) * kTile + x) * 4];
                const Seen got = std::abs(int{red} - int{ambient}) <= 3 ? Seen::shadow : red > ambient + 20 ? Seen::lit : Seen::other;
                (want == Seen::shadow ? shadowed : lit) += 1;
                if (got == want) continue;
                bool near_edge = false;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) near_edge |= seen[(y + dy) * kTile + x + dx] != want;
                }
                if (!near_edge) {
                    ++wrong;
                    ADD_FAILURE() << label << ": world " << w << " pixel " << x << "," << y << " red " << int{red} << " (ambient " << int{ambient} << ")";
                }
                if (wrong > 5) return;
            }
        }
        EXPECT_GE(shadowed, min_shadow) << label << ": world " << w;
        EXPECT_GT(lit, 2000u) << label << ": world " << w;
    }
}

app::Transform camera_at(const Eigen::Vector3f& eye, const Eigen::Vector3f& target) { return testing::looking(eye, target - eye); }

// A box over a plane under a shadowed sun: its shadow lies where the
// analytic projection puts it and is as dark as the ambient light alone.
// With the light's shadows off, or a box that does not cast (marked, on
// no layer of the light, blended), the plane is lit everywhere.
TEST(BatchShadows, TheShadowOfABoxLiesWhereTheLightProjectsIt) {
    const Scene scene{{{0.0f, kBoxBottom + 0.5f, 0.0f}}, {camera_at({-1.5f, 5.0f, 4.0f}, {0.8f, 0.0f, 0.2f})}};
    struct Case {
        const char* label;
        bool light_shadows;
        Box box;
    };
    const Case cases[] = {{"shadows on", true, Box::casts},
                          {"shadows off", false, Box::casts},
                          {"not a caster", true, Box::not_a_caster},
                          {"off the light's layers", true, Box::off_the_lights_layers},
                          {"blended", true, Box::blended}};
    for (const Case& c : cases) {
        BatchHarness h;
        const bool shadowed = c.light_shadows && c.box == Box::casts;
        const std::vector<std::uint8_t> color = draw(h, scene, c.light_shadows, 1, c.box);
        expect_tiles(color, scene, shadowed, shadowed ? 400 : 0, c.label);
    }
}

// Two worlds with their boxes in different places: each tile shows its own
// box's shadow and never the other's, on one device and split over two.
TEST(BatchShadows, EachTileIsShadowedByItsOwnWorldAlone) {
    const Scene scene{{{-1.0f, kBoxBottom + 0.5f, 0.0f}, {1.2f, kBoxBottom + 0.5f, -0.8f}},
                      {camera_at({-1.5f, 5.0f, 4.0f}, {0.5f, 0.0f, 0.0f}), camera_at({0.5f, 4.0f, 5.0f}, {1.0f, 0.0f, -0.5f})}};
    for (const std::uint32_t shards : {1u, 2u}) {
        BatchHarness h;
        const std::vector<std::uint8_t> color = draw(h, scene, true, shards);
        expect_tiles(color, scene, true, 400, shards == 1 ? "one device" : "two shards");
    }
}

// Two worlds, each with a sun of its own on its own layer, shining from
// different sides: each tile is lit and shadowed by its own world's sun
// alone, on one device and split over two.
TEST(BatchShadows, AWorldsOwnSunLightsAndShadowsThatWorldAlone) {
    const Scene scene{{{-1.0f, kBoxBottom + 0.5f, 0.0f}, {1.2f, kBoxBottom + 0.5f, -0.8f}},
                      {camera_at({-1.5f, 5.0f, 4.0f}, {0.5f, 0.0f, 0.0f}), camera_at({0.5f, 4.0f, 5.0f}, {1.0f, 0.0f, -0.5f})},
                      {kLightDirection, Eigen::Vector3f(-0.7f, -1.0f, -0.2f).normalized()}};
    for (const std::uint32_t shards : {1u, 2u}) {
        BatchHarness h;
        const std::vector<std::uint8_t> color = draw(h, scene, true, shards);
        expect_tiles(color, scene, true, 400, shards == 1 ? "one device" : "two shards");
    }
}

}  // namespace
}  // namespace basic_render
