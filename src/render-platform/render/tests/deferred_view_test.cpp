#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace render_platform::render {
namespace {

using testing::pixel;
using testing::RenderTest;
using testing::srgb_byte;

constexpr std::uint32_t kSize = 64;

// The G-buffer texel as the prepass packs it, read back on the CPU.
struct Texel {
    Eigen::Vector3f base;  // sRGB-encoded
    float perceptual_roughness, metallic, reflectance, occlusion;
    Eigen::Vector3f emissive;
    std::uint32_t lighting_id;
    Eigen::Vector3f normal;
    bool unlit;
};

float byte_of(std::uint32_t v, int i) { return static_cast<float>((v >> (8 * i)) & 255u) / 255.0f; }

Texel unpack(const std::uint32_t g[4]) {
    Texel t;
    t.base = {byte_of(g[0], 0), byte_of(g[0], 1), byte_of(g[0], 2)};
    t.perceptual_roughness = byte_of(g[0], 3);
    const float scale = std::exp2(static_cast<float>(static_cast<int>(g[1] >> 27) - 24));
    t.emissive = Eigen::Vector3f(static_cast<float>(g[1] & 511u), static_cast<float>((g[1] >> 9) & 511u), static_cast<float>((g[1] >> 18) & 511u)) *
                 scale;
    t.metallic = byte_of(g[2], 0);
    t.reflectance = byte_of(g[2], 1);
    t.occlusion = byte_of(g[2], 2);
    t.lighting_id = g[2] >> 24;
    const Eigen::Vector2f e(static_cast<float>(g[3] & 32767u) / 32767.0f * 2.0f - 1.0f,
                            static_cast<float>((g[3] >> 15) & 32767u) / 32767.0f * 2.0f - 1.0f);
    Eigen::Vector3f n(e.x(), e.y(), 1.0f - std::abs(e.x()) - std::abs(e.y()));
    const float fold = std::max(-n.z(), 0.0f);
    n.x() += n.x() >= 0.0f ? -fold : fold;
    n.y() += n.y() >= 0.0f ? -fold : fold;
    t.normal = n.normalized();
    t.unlit = (g[3] & (1u << 30)) != 0;
    return t;
}

// A view lit deferred: a node of the main phase stands in for the lighting
// and copies the G-buffer and the lighting ids into a host-visible buffer.
class DeferredViewTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        const std::uint64_t pixels = std::uint64_t{kSize} * kSize;
        read = context->create_buffer({"gbuffer_read", pixels * 18, gpu::BufferUsage::storage, gpu::MemoryLocation::readback});
        auto& nodes = world().resource_mut<ViewNodes>().bypass_change_detection();
        nodes.light_deferred();
        nodes.add(ViewNode{"read gbuffer", ViewPhase::main, 0, [this, pixels](const ViewNodeContext& context) {
                               ASSERT_NE(context.textures.gbuffer, nullptr);
                               ASSERT_NE(context.textures.lighting_id, nullptr);
                               context.commands.use(*context.textures.gbuffer, gpu::Access::copy_src);
                               context.commands.use(*context.textures.lighting_id, gpu::Access::copy_src);
                               context.commands.use(read, gpu::Access::copy_dst);
                               context.commands.copy_image_to_buffer(*context.textures.gbuffer, 0, read, 0);
                               context.commands.copy_image_to_buffer(*context.textures.lighting_id, 0, read, pixels * 16);
                           }});
        image = target(kSize, kSize);
        camera = spawn_camera(image, app::Transform());
        world().insert(camera, DepthPrepass{}, DeferredPrepass{}, Projection{PerspectiveProjection{}});
    }

    Texel texel(std::uint32_t x, std::uint32_t y) const {
        std::uint32_t g[4];
        std::memcpy(g, read.mapped().data() + (std::size_t{y} * kSize + x) * 16, 16);
        return unpack(g);
    }
    std::uint16_t lighting_id(std::uint32_t x, std::uint32_t y) const {
        std::uint16_t value;
        std::memcpy(&value, read.mapped().data() + std::size_t{kSize} * kSize * 16 + (std::size_t{y} * kSize + x) * 2, 2);
        return value;
    }

    gpu::Buffer read;
    app::Handle<Image> image;
    app::Entity camera;
};

TEST_F(DeferredViewTest, TheGBufferHoldsTheMaterialAndTheWorldNormalWhereTheMeshIsDrawn) {
    // A plane turned to face +X in a camera turned to look down -X, so that
    // the world normal differs from the view's; a second, unlit plane
    // covers the right half of the target at a nearer distance.
    world().get_mut<app::Transform>(camera)->rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitY()));
    app::Transform placed = app::Transform::from_xyz(-5.0f, 0.0f, 0.0f);
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(-1.5707963f, Eigen::Vector3f::UnitZ()));
    StandardMaterial lit;
    lit.base_color = {0.2f, 0.5f, 0.9f, 1.0f};
    lit.perceptual_roughness = 0.3f;
    lit.metallic = 0.6f;
    lit.reflectance = 0.25f;
    lit.emissive = {3.0f, 120.0f, 0.5f, 1.0f};
    spawn_mesh(Mesh::plane(100.0f), assets<StandardMaterial>().add(lit), placed);
    StandardMaterial unlit;
    unlit.base_color = {1.0f, 0.0f, 0.0f, 1.0f};
    unlit.unlit = true;
    app::Transform near = placed;
    // On the camera's right: world -Z.
    near.translation = {-2.0f, 0.0f, -50.0f};
    spawn_mesh(Mesh::plane(100.0f), assets<StandardMaterial>().add(unlit), near);
    app.update();

    const Texel left = texel(8, kSize / 2);
    EXPECT_NEAR(left.base.x(), srgb_byte(0.2f) / 255.0f, 1e-6f);
    EXPECT_NEAR(left.base.y(), srgb_byte(0.5f) / 255.0f, 1e-6f);
    EXPECT_NEAR(left.base.z(), srgb_byte(0.9f) / 255.0f, 1e-6f);
    EXPECT_NEAR(left.perceptual_roughness, 0.3f, 0.5f / 255.0f);
    EXPECT_NEAR(left.metallic, 0.6f, 0.5f / 255.0f);
    EXPECT_NEAR(left.reflectance, 0.25f, 0.5f / 255.0f);
    EXPECT_NEAR(left.occlusion, 1.0f, 1e-6f);
    // Nine bits of mantissa under a shared exponent: the largest channel
    // within 1/512, the others to the same absolute step.
    EXPECT_NEAR(left.emissive.x(), 3.0f, 120.0f / 512.0f);
    EXPECT_NEAR(left.emissive.y(), 120.0f, 120.0f / 512.0f);
    EXPECT_NEAR(left.emissive.z(), 0.5f, 120.0f / 512.0f);
    EXPECT_LT((left.normal - Eigen::Vector3f::UnitX()).norm(), 1e-4f);
    EXPECT_FALSE(left.unlit);
    EXPECT_EQ(left.lighting_id, 1u);

    const Texel right = texel(kSize - 8, kSize / 2);
    EXPECT_TRUE(right.unlit);
    EXPECT_NEAR(right.base.x(), 1.0f, 1e-6f);
    EXPECT_EQ(right.lighting_id, 1u);

    // Every drawn pixel has the lighting id 1 as its unorm depth (1 / 255
    // of 65535 is 257); the prepass covered the whole target.
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) wrong += lighting_id(x, y) != 257u;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(DeferredViewTest, PixelsWithoutAMeshHaveLightingIdZeroAndKeepTheClearColour) {
    world().get_mut<Camera>(camera)->clear_color = ClearColorCustom{{0.0f, 0.5f, 0.0f, 1.0f}};
    spawn_mesh(Mesh::uv_sphere(0.5f, 24, 16), material({1, 1, 1, 1}), app::Transform::from_xyz(0, 0, -5));
    const Image shot = capture(image);
    EXPECT_EQ(lighting_id(0, 0), 0u);
    EXPECT_EQ(lighting_id(kSize / 2, kSize / 2), 257u);
    EXPECT_EQ(texel(0, 0).lighting_id, 0u);
    // No node lit the sphere: the clear colour everywhere, the sphere left out.
    EXPECT_EQ(pixel(shot, 0, 0), (testing::Rgba{0, srgb_byte(0.5f), 0, 255}));
    EXPECT_EQ(pixel(shot, kSize / 2, kSize / 2), (testing::Rgba{0, srgb_byte(0.5f), 0, 255}));
}

// An HDR main texture set to one colour by a main-phase node is tone-mapped
// into the target by each curve's closed form.
class ToneMappingTest : public RenderTest, public ::testing::WithParamInterface<std::tuple<Tonemapping, float, float>> {};

TEST_P(ToneMappingTest, TheOutputPhaseMapsTheHdrMainTextureByTheCameraCurve) {
    const auto [curve, hdr, expected] = GetParam();
    auto& nodes = world().resource_mut<ViewNodes>().bypass_change_detection();
    nodes.light_deferred();
    nodes.add(ViewNode{"fill main", ViewPhase::main, 0, [hdr](const ViewNodeContext& context) {
                           EXPECT_EQ(context.textures.main.format(), gpu::Format::rgba16_float);
                           context.commands.use(context.textures.main, gpu::Access::color_attachment);
                           gpu::ColorAttachment color;
                           color.view = context.textures.main.view();
                           color.clear = VkClearColorValue{{hdr, hdr, hdr, 1.0f}};
                           context.commands.begin_rendering({std::span(&color, 1)});
                           context.commands.end_rendering();
                       }});
    const app::Handle<Image> image = target(16, 16);
    const app::Entity camera = spawn_camera(image, app::Transform());
    world().insert(camera, DeferredPrepass{}, Hdr{}, curve);
    const Image shot = capture(image);
    const int got = pixel(shot, 8, 8)[0];
    EXPECT_NEAR(got, srgb_byte(expected), 1) << "curve " << static_cast<int>(curve);
    EXPECT_EQ(pixel(shot, 8, 8)[1], got);
}

// Grey inputs: Reinhard c / (1 + c), on luminance the same for grey; the
// fitted ACES and AgX values of a mid and a bright grey from their formulas.
INSTANTIATE_TEST_SUITE_P(Curves, ToneMappingTest,
                         ::testing::Values(std::tuple{Tonemapping::none, 0.25f, 0.25f}, std::tuple{Tonemapping::reinhard, 3.0f, 0.75f},
                                           std::tuple{Tonemapping::reinhard_luminance, 1.0f, 0.5f},
                                           std::tuple{Tonemapping::aces_fitted, 0.18f, 0.10559f},
                                           std::tuple{Tonemapping::agx, 0.18f, 0.21444f}));

}  // namespace
}  // namespace render_platform::render
