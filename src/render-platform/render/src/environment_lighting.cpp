// A view's environment map light and light probes, bound beside the
// split-sum table.

#include "environment_lighting.hpp"

#include "forward_common.hpp"
#include "split_sum.hpp"

#include <render_platform/gpu/upload_buffer.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/Geometry>

#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace render_platform::render::detail {
namespace {

// Texels along each side of the split-sum table; the image and the computed texels must use the
// same size.
constexpr std::uint32_t kSplitSumSize = 32;

}  // namespace

// context_ is declared before light_probes_, so it is already set when the probes ask it for the
// uniform offset alignment. The alignment lets each view's probe record be bound at its own offset
// in one buffer.
EnvironmentLighting::EnvironmentLighting(std::shared_ptr<gpu::GpuContext> context)
    : context_(std::move(context)), light_probes_(context_->limits().min_uniform_offset_alignment) {
    sampler_ = context_->create_sampler(gpu::SamplerDesc{});
    gpu::ImageDesc cube;
    cube.label = "black_cube";
    cube.layers = 6;
    cube.kind = gpu::ImageKind::cube;
    cube.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    black_cube_ = context_->create_image(cube);
    const std::uint8_t black[4] = {0, 0, 0, 255};
    // A cube has six layers and each is written by itself; a face left out would hold undefined
    // texels.
    for (std::uint32_t face = 0; face < 6; ++face) context_->write_image(black_cube_, face, std::as_bytes(std::span(black)));
    gpu::ImageDesc table;
    table.label = "split_sum";
    table.width = table.height = kSplitSumSize;
    // Half floats: every device filters them.
    table.format = gpu::Format::rgba16_float;
    table.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    split_sum_ = context_->create_image(table);
    // The table comes as 32-bit floats and is narrowed value by value to match the image's format:
    // 32 x 32 texels of four halves are 8192 bytes.
    const std::vector<float> texels = split_sum_table(kSplitSumSize);
    std::vector<Eigen::half> halves(texels.begin(), texels.end());
    context_->write_image(split_sum_, 0, std::as_bytes(std::span(halves)));
}

void EnvironmentLighting::begin_frame(app::World& world, RenderAssets& assets) { light_probes_.begin_frame(world, assets); }

// Called once the frame's probes are gathered by begin_frame. Without usable cubes the intensity
// and mip fields of the record are left as the caller set them; only the rotation is written for
// any view, as the identity when there is no light.
ViewEnvironment EnvironmentLighting::prepare_view(RenderAssets& assets, const app::Assets<Image>& images, const EnvironmentMapLight* light,
                                                  const ExtractedView& view, GpuView& record) {
    ViewEnvironment environment;
    Eigen::Matrix4f environment_from_world = Eigen::Matrix4f::Identity();
    if (light != nullptr) {
        // The conjugate of a unit quaternion is its inverse, so this turns world directions back
        // into the cube's own space.
        environment_from_world.topLeftCorner<3, 3>() = light->rotation.conjugate().toRotationMatrix();
        const gpu::Image* diffuse = assets.image(images, light->diffuse_map.id());
        const gpu::Image* specular = assets.image(images, light->specular_map.id());
        // Until both cubes are in the store the view is lit by the black cube,
        // and so it stays when a map is not a cube.
        const bool cubes = diffuse != nullptr && specular != nullptr && diffuse->desc().kind == gpu::ImageKind::cube &&
                           specular->desc().kind == gpu::ImageKind::cube;
        // The insert succeeds only the first time for a camera, which keeps the warning from
        // repeating each frame. A map that is merely not in the store yet is not reported.
        if (diffuse != nullptr && specular != nullptr && !cubes && refused_.insert(view.entity.to_bits()).second) {
            vorrik_log::warn(kLogTarget, "the environment map of camera {} lights nothing: its maps are not cubes", app::debug_string(view.entity));
        }
        if (cubes) {
            // Both cubes are set together or not at all, so a view never pairs its own diffuse
            // cube with the black specular one.
            environment.diffuse = *diffuse;
            environment.specular = *specular;
            record.environment[0] = light->intensity;
            // The index of the last mip level, as a float: a specular cube with 8 levels gives 7.
            record.environment[1] = static_cast<float>(specular->desc().mip_levels - 1);
        }
    }
    std::memcpy(record.environment_from_world, environment_from_world.data(), sizeof(record.environment_from_world));
    environment.probes = light_probes_.prepare_view(view.entity, view.world_position);
    // A light counts even while its cubes are missing. The flag is part of the pipeline key in
    // add_item, so the pipelines stay the same when the cubes arrive.
    environment.lit = light != nullptr || environment.probes.count > 0;
    return environment;
}

// Belongs after the last prepare_view, which adds the probe records, and before bindings, which
// refers to the buffer filled here.
void EnvironmentLighting::upload() {
    gpu::upload_buffer(*context_, light_probe_buffer_, light_probes_.bytes(), gpu::BufferUsage::uniform, "light_probes");
}

// Twelve entries: four single bindings, then four diffuse and four specular probe cubes. Each
// array element gets a valid image, used or not.
std::array<gpu::BindingResource, 4 + 2 * MAX_LIGHT_PROBES> EnvironmentLighting::bindings(const ViewEnvironment& environment) const {
    const ViewProbes& probes = environment.probes;
    // Past the view's probes: the black cube, never read.
    const auto probe_cube = [&](const std::array<gpu::Image, MAX_LIGHT_PROBES>& cubes, std::uint32_t binding, std::uint32_t i) {
        // With two probes, elements 0 and 1 are their cubes and elements 2 and 3 the black cube.
        return gpu::BindingResource{binding, gpu::ImageSampler{(i < probes.count ? cubes[i] : black_cube_).view(), sampler_}, i};
    };
    // The probe entries below are written out one by one, so another maximum needs the list
    // changed with it.
    static_assert(MAX_LIGHT_PROBES == 4);
    return {{
        {1, gpu::ImageSampler{environment.diffuse.value_or(black_cube_).view(), sampler_}},
        {2, gpu::ImageSampler{environment.specular.value_or(black_cube_).view(), sampler_}},
        {3, gpu::ImageSampler{split_sum_.view(), sampler_}},
        {4, gpu::BufferBinding{light_probe_buffer_, probes.offset, sizeof(GpuLightProbes)}},
        probe_cube(probes.diffuse, 5, 0), probe_cube(probes.diffuse, 5, 1), probe_cube(probes.diffuse, 5, 2), probe_cube(probes.diffuse, 5, 3),
        probe_cube(probes.specular, 6, 0), probe_cube(probes.specular, 6, 1), probe_cube(probes.specular, 6, 2), probe_cube(probes.specular, 6, 3),
    }};
}

// Covers only the images shared by all views. A view's own cubes are reached through
// ViewEnvironment::for_each_image.
void EnvironmentLighting::use(gpu::CommandRecorder& commands) const {
    commands.use(black_cube_, gpu::Access::sampled);
    commands.use(split_sum_, gpu::Access::sampled);
}

}  // namespace render_platform::render::detail
