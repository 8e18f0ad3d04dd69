/*
 * Draws a camera's cube map behind its meshes in two steps. Preparation checks the camera's
 * skybox, finds or queues a pipeline for the target format and tone-mapping, and packs the bind
 * group and push constants into a value; recording later replays that value inside the view's
 * pass. Pipelines are cached for the life of the pass object, and so is the set of cameras whose
 * skybox was refused.
 */
#include "skybox.hpp"
#include "forward_common.hpp"

#include <render_platform/render/image.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/render/tonemapping.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/handle_name.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <span>
#include <variant>
#include <vector>

namespace render_platform::render::detail {
namespace {

// A rotation read from a file may be zero or not finite: no turn to undo.
bool is_turn(const Eigen::Quaternionf& rotation) {
    // A NaN or infinite component makes the norm not finite. The length need not be 1, because the
    // rotation is normalized before use.
    const float norm = rotation.norm();
    return std::isfinite(norm) && norm > 1e-6f;
}

}  // namespace

SkyboxPass::SkyboxPass(gpu::GpuContext& context, const gpu::BindGroupLayout& view_layout)
    : context_(&context), view_layout_(view_layout) {
    // The cube is the only binding of set 1; set 0 is the view's, whose layout comes from the
    // caller.
    const gpu::BindingLayoutEntry cube{0, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1};
    cube_layout_ = context_->bindings().layout(std::span(&cube, 1));
    sampler_ = context_->create_sampler(gpu::SamplerDesc{});
}

gpu::PipelineId SkyboxPass::pipeline(gpu::Format format, std::optional<Tonemapping> tonemap_in_shader) {
    // An empty tone-mapping and the curve "none" are different keys: the latter still defines
    // TONEMAP_IN_SHADER. Every input that changes the shader or target must be part of this key,
    // or a camera would get another's pipeline.
    const auto key = std::pair(format, tonemap_in_shader);
    if (const auto found = pipelines_.find(key); found != pipelines_.end()) return found->second;
    std::vector<gpu::ShaderDefine> defines;
    if (encodes_in_shader(format)) defines.push_back({"SRGB_ENCODE"});
    if (tonemap_in_shader) {
        defines.push_back({"TONEMAP_IN_SHADER"});
        if (const char* method = tonemap_method_define(*tonemap_in_shader)) defines.push_back({method});
    }
    gpu::GraphicsPipelineDesc desc;
    desc.label = "skybox";
    desc.vertex = {"render/skybox.vert", gpu::ShaderStage::vertex};
    desc.fragment = gpu::ShaderSource{"render/skybox.frag", gpu::ShaderStage::fragment, defines};
    desc.cull = VK_CULL_MODE_NONE;
    desc.color_targets = {{format}};
    // Only where no mesh wrote depth: the cleared far value.
    desc.depth = gpu::DepthState{gpu::Format::d32_float, true, false, VK_COMPARE_OP_GREATER_OR_EQUAL};
    desc.layout.sets = {view_layout_, cube_layout_};
    // The range covers the whole struct of 128 bytes, which is the smallest push constant space
    // Vulkan guarantees, so a larger struct would not fit every device.
    desc.layout.push_constants = {{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(PreparedSkybox::push)}};
    const gpu::PipelineId id = context_->pipelines().queue(std::move(desc));
    pipelines_.emplace(key, id);
    return id;
}

std::optional<PreparedSkybox> SkyboxPass::prepare(const app::World& world, RenderAssets& assets, const ExtractedView& view, gpu::Format format,
                                                  std::optional<Tonemapping> tonemap_in_shader) {
    const Skybox* skybox = world.get<Skybox>(view.entity);
    const auto* images = world.get_resource<app::Assets<Image>>();
    // A missing skybox, image store or image gives nothing without a warning, and the next call
    // tries again.
    if (skybox == nullptr || images == nullptr) return std::nullopt;
    const gpu::Image* image = assets.image(*images, skybox->image.id());
    if (image == nullptr) return std::nullopt;
    const bool cube = image->desc().kind == gpu::ImageKind::cube;
    if (!cube || !is_turn(skybox->rotation) || !std::isfinite(skybox->brightness)) {
        // Keyed by camera alone: a second, different reason for the same camera is not logged.
        if (refused_.insert(view.entity.to_bits()).second) {
            const gpu::ImageDesc& desc = image->desc();
            // A file cut by no grid stays one image: say what a cube would need of it.
            const std::string why = !cube ? fmt::format("its image {} of {}x{} is not a cube: without a grid of faces it is one cell of {}x{}, "
                                                        "and a cube needs six square faces",
                                                        vorrik_utils::format::quoted(app::display_name(skybox->image)), desc.width,
                                                        desc.height, desc.width, desc.height)
                                          : std::string("its rotation or brightness is not finite or is zero");
            vorrik_log::warn(kLogTarget, "the skybox of camera {} is not drawn: {}", app::debug_string(view.entity), why);
        }
        return std::nullopt;
    }
    // The fog sees the sky where the camera's frustum ends.
    float far_distance = PerspectiveProjection{}.far;
    // A camera without a projection component keeps the default perspective's far distance.
    if (const Projection* projection = world.get<Projection>(view.entity)) {
        far_distance = std::visit([](const auto& kind) { return kind.far; }, projection->kind);
    }
    PreparedSkybox sky;
    sky.pipeline = pipeline(format, tonemap_in_shader);
    sky.image = *image;
    const gpu::BindingResource binding{0, gpu::ImageSampler{image->view(), sampler_}};
    sky.cube_set = context_->bindings().group(cube_layout_, std::span(&binding, 1));
    // The camera's turn alone: the sky is at infinity.
    Eigen::Matrix4f world_from_view = Eigen::Matrix4f::Identity();
    // Inverting only the 3x3 part drops the camera's position, so moving the camera does not shift
    // the sky.
    world_from_view.topLeftCorner<3, 3>() = view.view_from_world.topLeftCorner<3, 3>().inverse();
    const Eigen::Matrix4f world_from_clip = world_from_view * view.clip_from_view.inverse();
    std::memcpy(sky.push.world_from_clip, world_from_clip.data(), sizeof(sky.push.world_from_clip));
    // The conjugate undoes a rotation only for a unit quaternion, hence the normalization first.
    // For a skybox turned 90 degrees about +Y, a world ray along +X samples the cube along +Z.
    const Eigen::Matrix3f sky_from_world = skybox->rotation.normalized().conjugate().toRotationMatrix();
    for (int column = 0; column < 3; ++column) {
        // Copied by element because each column takes four floats in the push block. A straight
        // copy of nine floats would misplace the second and third columns; the fourth float stays
        // 0.
        for (int row = 0; row < 3; ++row) sky.push.sky_from_world[column][row] = sky_from_world(row, column);
    }
    sky.push.brightness = skybox->brightness;
    sky.push.fog_distance = far_distance;
    return sky;
}

void SkyboxPass::record(gpu::CommandRecorder& commands, const PreparedSkybox& sky, VkDescriptorSet view_set, std::uint32_t view_offset) const {
    // Without a bound pipeline nothing is drawn, and the view simply has no sky in that recording.
    if (!commands.bind_pipeline(sky.pipeline)) return;
    // Selects this view's record within the shared set 0.
    const std::uint32_t offsets[] = {view_offset};
    commands.bind_group(0, view_set, offsets);
    commands.bind_group(1, sky.cube_set);
    commands.push_constants(VK_SHADER_STAGE_FRAGMENT_BIT, 0, bytes_of(sky.push));
    // Three vertices with no vertex buffer: the vertex shader has to make the covering triangle
    // itself.
    commands.draw(3);
}

}  // namespace render_platform::render::detail
