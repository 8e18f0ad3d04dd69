// A view of nothing but the sky tags no pixel: each section's compaction
// counts no ray and no tile, its traces and filters are dispatched with no
// workgroups, so the textures only they write keep what they held, and the
// composite is zero.

#include "ssgi_scene_fixture.hpp"

#include <render_toolkit/ssgi/frame_steps.hpp>

#include <cstring>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

std::vector<std::uint32_t> words_of(gpu::GpuContext& context, const gpu::Buffer& buffer, std::size_t count) {
    const std::vector<std::byte> bytes = context.read_buffer(buffer, 0, count * 4).value();
    std::vector<std::uint32_t> words(count);
    std::memcpy(words.data(), bytes.data(), count * 4);
    return words;
}

TEST_F(SsgiSceneTest, AViewOfTheSkyDispatchesNoWorkgroupsAndItsTracesAndFiltersWriteNothing) {
    scene(false);
    const SceneCamera up = spawn_view(render::testing::looking({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, -0.2f}), ScreenSpaceGlobalIllumination{});
    app.update();
    app.update();
    const ScreenSpaceGiResources& resources = *world().resource<SsgiViews>().views->at(up.entity.to_bits()).resources;
    constexpr SsgiTexture kOnlyTheSectionsWrite[] = {SsgiTexture::noisy, SsgiTexture::reflection_noisy, SsgiTexture::reflection_pdf,
                                                     SsgiTexture::temp, SsgiTexture::reflection};
    const Eigen::half mark(7.0f);
    for (const SsgiTexture t : kOnlyTheSectionsWrite) {
        const gpu::Image& image = resources.texture(t);
        const std::vector<Eigen::half> texels(std::size_t{image.width()} * image.height() * 4, mark);
        context->write_image(image, 0, std::as_bytes(std::span(texels)));
    }
    app.update();

    EXPECT_EQ(words_of(*context, resources.buffer(SsgiBuffer::ray_counter), 2), (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(words_of(*context, resources.buffer(SsgiBuffer::indirect_args), 6), (std::vector<std::uint32_t>{0, 1, 1, 0, 1, 1}));
    for (const SsgiTexture t : kOnlyTheSectionsWrite) {
        std::size_t written = 0;
        for (const Eigen::Vector4f& texel : view_texture(up.entity, t)) written += texel != Eigen::Vector4f::Constant(7.0f);
        EXPECT_EQ(written, 0u) << "texture " << int(t);
    }
    for (const Eigen::Vector4f& texel : view_texture(up.entity, SsgiTexture::ssgi)) ASSERT_EQ(texel, Eigen::Vector4f::Zero());
}

}  // namespace
}  // namespace render_toolkit::ssgi::testing
