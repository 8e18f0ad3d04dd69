// Deband dithering of a view's output phase: a smooth gradient stored in
// 8 bits breaks into shorter runs of equal bytes, its mean kept.

#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <cstring>
#include <vector>

namespace render_platform::render {
namespace {

using testing::RenderTest;

constexpr std::uint32_t kSize = 128;

// A sky whose -Z face runs from linear 0.25 at its top to 0.23 at its
// bottom, a band of some 60 rows per 8-bit step across the view; the
// other faces are black.
Image gradient_cube() {
    std::vector<float> texels(std::size_t{6} * kSize * kSize * 4, 0.0f);
    for (std::uint32_t y = 0; y < kSize; ++y) {
        const float value = 0.25f - 0.02f * static_cast<float>(y) / (kSize - 1);
        for (std::uint32_t x = 0; x < kSize; ++x) {
            float* texel = &texels[((std::size_t{5} * kSize + y) * kSize + x) * 4];
            texel[0] = texel[1] = texel[2] = value;
            texel[3] = 1.0f;
        }
    }
    Image image;
    image.width = image.height = kSize;
    image.format = TextureFormat::rgba32_float;
    image.data.resize(texels.size() * sizeof(float));
    std::memcpy(image.data.data(), texels.data(), image.data.size());
    image.array_layers = 6;
    image.view = TextureViewDimension::cube;
    return image;
}

struct Banding {
    std::size_t longest_run = 0;
    double mean = 0.0;
};

// The longest vertical run of equal red bytes and the mean red byte.
Banding banding(const Image& image) {
    Banding b;
    double sum = 0.0;
    for (std::uint32_t x = 0; x < image.width; ++x) {
        std::size_t run = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const std::uint8_t red = testing::pixel(image, x, y)[0];
            run = y > 0 && red == testing::pixel(image, x, y - 1)[0] ? run + 1 : 1;
            b.longest_run = std::max(b.longest_run, run);
            sum += red;
        }
    }
    b.mean = sum / (static_cast<double>(image.width) * image.height);
    return b;
}

class DebandTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world().resource_mut<ViewNodes>().bypass_change_detection().light_deferred();
        sky = assets<Image>().add(gradient_cube());
    }

    Banding shot(TextureFormat format, bool dithered) {
        const app::Handle<Image> image = target(kSize, kSize, format);
        const app::Entity camera = spawn_camera(image, app::Transform());
        world().insert(camera, DepthPrepass{}, DeferredPrepass{}, Hdr{}, Skybox{sky, 1.0f / Exposure{}.exposure(), Eigen::Quaternionf::Identity()},
                       dithered ? DebandDither::enabled : DebandDither::disabled);
        const Banding b = banding(capture(image));
        world().despawn(camera);
        return b;
    }

    app::Handle<Image> sky;
};

TEST_F(DebandTest, DitheringShortensTheBandsAndKeepsTheMean) {
    for (const TextureFormat format : {TextureFormat::rgba8_unorm_srgb, TextureFormat::rgba8_unorm}) {
        SCOPED_TRACE(static_cast<int>(format));
        const Banding plain = shot(format, false);
        const Banding dithered = shot(format, true);
        // Noise of one step flips a pixel the more often the nearer its value
        // lies to a step: runs stay only about the middle of each band.
        EXPECT_GT(plain.longest_run, 40u);
        EXPECT_LT(dithered.longest_run * 4, plain.longest_run * 3) << dithered.longest_run << " against " << plain.longest_run;
        EXPECT_NEAR(dithered.mean, plain.mean, 0.5);
    }
}

}  // namespace
}  // namespace render_platform::render
