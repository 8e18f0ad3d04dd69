// Reflections through the whole renderer: a white metal floor under a tall
// green box in the sun. A mirror floor shows, at the pixels where the box
// mirrored in the floor projects, the light of the box where each pixel's
// mirror ray meets it, and nothing on the floor away from that image; a
// rough floor spreads about the same reflected light over the floor.
// Expectations come from the camera's rays cast here against the floor and
// the box.

#include "ssgi_scene_fixture.hpp"

#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

const SceneBox kBox{{-0.05f, 0.0f, -0.45f}, {0.45f, 1.0f, 0.05f}};

/// What a pixel of the camera sees: the box, or the floor with the pixel
/// its mirror ray meets the box at, if it does.
struct ScenePixel {
    bool box = false, floor = false;
    std::optional<Eigen::Vector2f> image_of;
    float n_dot_v = 0.0f;
};

std::vector<ScenePixel> cast_rays(const SceneView& view) {
    std::vector<ScenePixel> pixels(std::size_t{kSceneWidth} * kSceneHeight);
    const Eigen::Vector3f o = view.origin();
    for (std::uint32_t y = 0; y < kSceneHeight; ++y) {
        for (std::uint32_t x = 0; x < kSceneWidth; ++x) {
            ScenePixel& p = pixels[std::size_t{y} * kSceneWidth + x];
            const Eigen::Vector3f d = view.ray(float(x), float(y));
            const std::optional<float> box = kBox.hit(o, d);
            const float floor = d.y() < 0.0f ? -o.y() / d.y() : std::numeric_limits<float>::infinity();
            p.box = box && *box < floor;
            p.floor = !p.box && std::isfinite(floor);
            if (!p.floor) continue;
            p.n_dot_v = -d.y();
            const Eigen::Vector3f at = o + d * floor;
            const Eigen::Vector3f mirrored(d.x(), -d.y(), d.z());
            if (const std::optional<float> hit = kBox.hit(at, mirrored)) p.image_of = view.pixel_of(at + mirrored * *hit);
        }
    }
    return pixels;
}

/// Whether every pixel within `reach` of (x, y) is in the view and passes `test`.
template <class Test>
bool all_around(std::uint32_t x, std::uint32_t y, int reach, Test test) {
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int qx = int(x) + dx, qy = int(y) + dy;
            if (qx < 0 || qy < 0 || qx >= int(kSceneWidth) || qy >= int(kSceneHeight)) return false;
            if (!test(std::size_t(qy) * kSceneWidth + std::size_t(qx))) return false;
        }
    }
    return true;
}

class SsgiReflectionSceneTest : public SsgiSceneTest {
protected:
    void SetUp() override {
        SsgiSceneTest::SetUp();
        floor = metal(0.0f);
        spawn_mesh(render::Mesh::plane(40.0f), floor, app::Transform());
        spawn_box(kBox, diffuse(Eigen::Vector3f(0.05f, 0.9f, 0.05f)));
        sun();
        // The narrow glossy blur: the widest reaches 64 pixels, half this view.
        ScreenSpaceGlobalIllumination settings;
        settings.r_denoise_offset = 1;
        lit = spawn_view(default_placement(), settings);
    }
    app::Handle<render::StandardMaterial> floor;
    SceneCamera lit;
};

TEST_F(SsgiReflectionSceneTest, AMirrorFloorShowsTheBoxAtItsMirrorImageAndARoughOneSpreadsTheSameLight) {
    for (int frame = 0; frame < 40; ++frame) app.update();
    const render::Image picture = capture(lit.image);
    const std::vector<Eigen::Vector4f> mirror = view_texture(lit.entity, SsgiTexture::ssgi);
    const std::vector<ScenePixel> pixels = cast_rays(view_of(lit.entity));

    std::size_t box = 0, green_box = 0;
    for (std::uint32_t y = 0; y < kSceneHeight; ++y) {
        for (std::uint32_t x = 0; x < kSceneWidth; ++x) {
            if (!all_around(x, y, 1, [&](std::size_t j) { return pixels[j].box; })) continue;
            const Eigen::Vector3f seen = hdr_at(picture, x, y);
            ++box;
            if (seen.y() > 4.0f * std::max(seen.x(), seen.z())) ++green_box;
        }
    }
    ASSERT_GT(box, 200u);
    ASSERT_GE(green_box, box * 95 / 100) << "the rays cast here do not see the box where the camera drew it";

    // Inside the image (2 pixels from its border) the reflection is the
    // light the box shows where the pixel's mirror ray meets it, times the
    // environment term. The march finds rays that meet the box within 24
    // pixels; longer ones often miss, leaving the pixel darker but never
    // another colour.
    std::size_t near = 0, near_matching = 0, image = 0, foreign = 0, away = 0;
    float brightest_away = 0.0f, brightest_image = 0.0f;
    for (std::uint32_t y = 0; y < kSceneHeight; ++y) {
        for (std::uint32_t x = 0; x < kSceneWidth; ++x) {
            const std::size_t i = std::size_t{y} * kSceneWidth + x;
            const ScenePixel& p = pixels[i];
            if (!p.floor) continue;
            const Eigen::Vector3f got = mirror[i].head<3>();
            if (all_around(x, y, 2, [&](std::size_t j) { return pixels[j].floor && pixels[j].image_of.has_value(); })) {
                const Eigen::Vector2f at = p.image_of->cwiseMax(0.0f).cwiseMin(Eigen::Vector2f(kSceneWidth - 1, kSceneHeight - 1));
                const Eigen::Vector3f expected =
                    hdr_at(picture, std::uint32_t(at.x()), std::uint32_t(at.y())) * white_metal_environment_brdf(0.0f, p.n_dot_v);
                const bool green = got.y() > 4.0f * std::max(got.x(), got.z());
                ++image;
                brightest_image = std::max(brightest_image, got.y());
                if (!green && got.maxCoeff() > 0.1f * expected.y()) ++foreign;
                if ((at - Eigen::Vector2f(float(x), float(y))).norm() > 24.0f) continue;
                ++near;
                if (green && std::abs(got.y() - expected.y()) <= 0.25f * expected.y()) ++near_matching;
            } else if (all_around(x, y, 4, [&](std::size_t j) { return !pixels[j].box && !pixels[j].image_of; })) {
                ++away;
                brightest_away = std::max(brightest_away, got.maxCoeff());
            }
        }
    }
    ASSERT_GT(near, 100u);
    ASSERT_GT(away, 2000u);
    EXPECT_GE(near_matching, near * 9 / 10) << near_matching << " of " << near << " near pixels of the image show the box";
    EXPECT_EQ(foreign, 0u) << "of " << image;
    EXPECT_LE(brightest_away, 1e-3f * brightest_image);

    // The same floor at roughness 0.5: the box's reflected light (the
    // composite's green over its environment term) spreads from the image
    // over the floor, and the floor in view reflects within 10 % of what the
    // mirror did. (Red and blue also hold the rough floor's own sunlit
    // highlight, which it reflects in itself.)
    const auto reflected = [&](const std::vector<Eigen::Vector4f>& composite, float roughness, bool in_image) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (!pixels[i].floor || pixels[i].image_of.has_value() != in_image) continue;
            sum += composite[i].y() / white_metal_environment_brdf(roughness, pixels[i].n_dot_v);
        }
        return sum;
    };
    assets<render::StandardMaterial>().get_mut(floor)->perceptual_roughness = 0.5f;
    for (int frame = 0; frame < 64; ++frame) app.update();
    const std::vector<Eigen::Vector4f> rough = view_texture(lit.entity, SsgiTexture::ssgi);
    const float mirror_in = reflected(mirror, 0.0f, true), mirror_out = reflected(mirror, 0.0f, false);
    const float rough_in = reflected(rough, 0.5f, true), rough_out = reflected(rough, 0.5f, false);
    ASSERT_GT(mirror_in, 10.0f);
    EXPECT_LT(mirror_out, 0.05f * mirror_in);
    EXPECT_GT(rough_out, rough_in) << "the rough reflection stays inside the mirror image";
    EXPECT_NEAR(rough_in + rough_out, mirror_in + mirror_out, 0.1f * (mirror_in + mirror_out));
    float rough_peak = 0.0f;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i].floor) rough_peak = std::max(rough_peak, rough[i].y());
    }
    EXPECT_LT(rough_peak, 0.5f * brightest_image);
}

}  // namespace
}  // namespace render_toolkit::ssgi::testing
