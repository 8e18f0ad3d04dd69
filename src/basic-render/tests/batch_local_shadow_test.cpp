#include "batch_fixture.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using testing::BatchHarness;

constexpr std::uint32_t kTile = 128;
constexpr float kPower = 400000.0f, kAmbient = 80.0f, kRadius = 0.4f;
constexpr float kOuter = 0.9f, kInner = 0.8f;

std::uint8_t srgb_byte(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

// Whether the segment from `from` to `to` passes through the sphere.
bool blocked(const Eigen::Vector3f& from, const Eigen::Vector3f& to, const Eigen::Vector3f& centre) {
    const Eigen::Vector3f d = to - from;
    const float t = std::clamp((centre - from).dot(d) / d.squaredNorm(), 0.0f, 1.0f);
    return (from + t * d - centre).norm() < kRadius;
}

// Where the ray from `origin` along unit `dir` meets the sphere, or infinity.
float hit_sphere(const Eigen::Vector3f& origin, const Eigen::Vector3f& dir, const Eigen::Vector3f& centre) {
    const Eigen::Vector3f oc = origin - centre;
    const float b = oc.dot(dir), c = oc.squaredNorm() - kRadius * kRadius;
    const float disc = b * b - c;
    return disc < 0.0f ? std::numeric_limits<float>::infinity() : -b - std::sqrt(disc);
}

enum class Seen : std::uint8_t { other, lit, shadow };
enum class Kind : std::uint8_t { spot, point };

struct Case {
    const char* label;
    Kind kind;
    Eigen::Vector3f light;
    Eigen::Vector3f sphere;
    app::Transform eye;
};

// What each pixel shows by the closed form: the plane in full light (for a
// spot light, well inside its inner cone), in the sphere's shadow, or
// something else (the sphere, the cone's edge, the sky, the faint far plane).
std::vector<Seen> expected(const Case& c) {
    std::vector<Seen> seen(kTile * kTile, Seen::other);
    for (std::uint32_t y = 0; y < kTile; ++y) {
        for (std::uint32_t x = 0; x < kTile; ++x) {
            const Eigen::Vector3f dir = c.eye.rotation * testing::pixel_ray(x, y, kTile, kTile);
            if (dir.y() >= 0.0f) continue;
            const float t = -c.eye.translation.y() / dir.y();
            if (hit_sphere(c.eye.translation, dir, c.sphere) < t) continue;
            const Eigen::Vector3f p = c.eye.translation + t * dir;
            // Farther off the light is too faint to tell from the ambient light.
            if ((p - c.light).norm() > 4.0f) continue;
            if (c.kind == Kind::spot) {
                const float angle = std::acos(std::clamp((p - c.light).normalized().dot(-Eigen::Vector3f::UnitY()), -1.0f, 1.0f));
                if (angle > kInner - 0.05f) continue;
            }
            seen[y * kTile + x] = blocked(p, c.light, c.sphere) ? Seen::shadow : Seen::lit;
        }
    }
    return seen;
}

// One tile per world, stacked; with `own_lights` each world's light is on a
// layer of that world alone, else one light lights every tile.
std::vector<std::uint8_t> draw(BatchHarness& h, std::span<const Case> worlds, bool own_lights) {
    h.start(1);
    rr::StandardMaterial white;
    white.perceptual_roughness = 1.0f;
    white.reflectance = 0.0f;
    const auto material = h.assets<rr::StandardMaterial>().add(std::move(white));
    std::vector<app::Transform> spheres;
    std::vector<Eigen::Matrix4f> views;
    for (const Case& c : worlds) {
        spheres.push_back(app::Transform::from_translation(c.sphere));
        views.push_back(testing::view_from_world(c.eye));
    }
    h.spawn_batched_mesh(h.mesh(rr::Mesh::plane(40.0f)), std::vector<app::Transform>(worlds.size(), app::Transform()), std::nullopt, material);
    h.spawn_batched_mesh(h.mesh(rr::Mesh::uv_sphere(kRadius, 64, 32)), std::move(spheres), std::nullopt, material);
    for (std::size_t w = 0; w < (own_lights ? worlds.size() : 1); ++w) {
        const Case& c = worlds[w];
        app::Transform at = app::Transform::from_translation(c.light);
        app::Entity light;
        if (c.kind == Kind::spot) {
            rr::SpotLight spot;
            spot.intensity = kPower;
            spot.outer_angle = kOuter;
            spot.inner_angle = kInner;
            spot.shadows_enabled = true;
            at.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitY());
            light = h.world().spawn(spot, at);
        } else {
            rr::PointLight point;
            point.intensity = kPower;
            point.shadows_enabled = true;
            light = h.world().spawn(point, at);
        }
        if (own_lights) h.world().insert(light, app::RenderLayers::layer(10 + w));
    }
    h.world().resource_mut<rr::AmbientLight>()->brightness = kAmbient;
    BatchHarness::Products products;
    const auto rows = static_cast<std::uint32_t>(worlds.size());
    const app::Entity camera = h.spawn_batch_camera(CameraRenderMode::Rgb, kTile, rows * kTile, 1, rows, std::move(views), products);
    if (own_lights) {
        auto& world_layers = h.world().get_mut<multi_view::camera::BatchedCamera>(camera).write().world_layers;
        for (std::size_t w = 0; w < worlds.size(); ++w) world_layers.push_back(app::RenderLayers::layer(10 + w));
    }
    h.app.update();
    std::vector<std::uint8_t> color = h.read<std::uint8_t>(products.target);
    h.expect_validation_clean();
    return color;
}

// Every plane pixel of tile `w` is lit or ambient-only as the closed form
// of `c` says, but within 1 px of the analytic shadow's edge.
void expect_tile(const std::vector<std::uint8_t>& color, std::size_t w, const Case& c) {
    const std::uint8_t ambient = srgb_byte(kAmbient * rr::Exposure{}.exposure());
    const std::vector<Seen> seen = expected(c);
    std::size_t shadowed = 0, lit = 0, wrong = 0;
    for (std::uint32_t y = 1; y + 1 < kTile && wrong <= 5; ++y) {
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
            if (near_edge) continue;
            ++wrong;
            ADD_FAILURE() << c.label << ": tile " << w << " pixel " << x << "," << y << " red " << int{red} << " (ambient " << int{ambient} << ")";
        }
    }
    EXPECT_GE(shadowed, 200u) << c.label << ": tile " << w;
    EXPECT_GT(lit, 2000u) << c.label << ": tile " << w;
}

// A sphere over a plane under a shadowed spot light (its map over the
// cone) and a point light (the shadow falling across the edge between two
// cube faces): every plane pixel is lit or ambient-only as the closed form
// says, but within 1 px of the analytic shadow's edge.
TEST(BatchLocalShadows, ASpheresShadowLiesWhereTheLightProjectsIt) {
    const Case cases[] = {
        {"spot", Kind::spot, {0.0f, 3.0f, 0.0f}, {0.3f, 1.0f, 0.1f}, testing::looking({-1.5f, 5.0f, 4.0f}, Eigen::Vector3f(1.7f, -5.0f, -3.9f))},
        // The sphere lies along (1, -1, 0) from the light: the +X and -Y faces meet there.
        {"point across a face edge", Kind::point, {0.0f, 2.5f, 0.0f}, {1.0f, 1.5f, 0.0f},
         testing::looking({0.5f, 6.0f, 4.0f}, Eigen::Vector3f(1.8f, -6.0f, -4.0f))},
    };
    for (const Case& c : cases) {
        BatchHarness h;
        const std::vector<std::uint8_t> color = draw(h, std::span(&c, 1), false);
        ASSERT_EQ(color.size(), kTile * kTile * 4u) << c.label;
        expect_tile(color, 0, c);
    }
}

// Two worlds, each with its own shadowed spot light on its own layer and its
// sphere elsewhere: each tile is lit and shadowed by its own world's light
// and sphere alone.
TEST(BatchLocalShadows, AWorldsOwnSpotLightShadowsThatWorldAlone) {
    const app::Transform eye = testing::looking({-1.5f, 5.0f, 4.0f}, Eigen::Vector3f(1.7f, -5.0f, -3.9f));
    const Case worlds[] = {{"world 0", Kind::spot, {0.0f, 3.0f, 0.0f}, {0.3f, 1.0f, 0.1f}, eye},
                           {"world 1", Kind::spot, {0.6f, 3.5f, -0.4f}, {-0.2f, 1.2f, 0.5f}, eye}};
    BatchHarness h;
    const std::vector<std::uint8_t> color = draw(h, worlds, true);
    ASSERT_EQ(color.size(), 2 * kTile * kTile * 4u);
    for (std::size_t w = 0; w < 2; ++w) expect_tile(color, w, worlds[w]);
}

// A tile with one shadowed spot light more than the budget: the farthest
// is named once, over two frames, and the nearer ones keep their shadows.
TEST(BatchLocalShadows, ALightPastTheBudgetIsNamedOnce) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    BatchHarness h;
    h.start(1);
    rr::SpotLight spot;
    spot.shadows_enabled = true;
    std::vector<app::Entity> lights;
    for (int i = 0; i < 9; ++i) {
        app::Transform at = app::Transform::from_xyz(0.0f, 3.0f + static_cast<float>(i), 0.0f);
        at.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitY());
        lights.push_back(h.world().spawn(spot, at));
    }
    h.spawn_batched_mesh(h.mesh(rr::Mesh::plane(4.0f)), {app::Transform()});
    BatchHarness::Products products;
    h.spawn_batch_camera(CameraRenderMode::Rgb, 32, 32, 1, 1, {testing::view_from_world(testing::looking({0.0f, 2.0f, 2.0f}, {0.0f, -1.0f, -1.0f}))},
                         products);
    h.app.update();
    h.app.update();
    h.expect_validation_clean();
    const auto messages = log.messages();
    const auto named = [&](app::Entity light) {
        const std::string text = "light " + app::debug_string(light) + " is lit without shadows";
        return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(text); });
    };
    EXPECT_EQ(named(lights.back()), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(named(lights[i]), 0) << i;
}

}  // namespace
}  // namespace basic_render
