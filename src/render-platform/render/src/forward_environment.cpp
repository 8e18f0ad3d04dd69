// A view's environment map light, its cubes and its uniform's fields, and
// its light probes.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <vorrik_log/log.hpp>

#include <cstring>

namespace render_platform::render::detail {

void ForwardRenderer::prepare_environment(RenderAssets& assets, const app::Assets<Image>& images, const EnvironmentMapLight* environment,
                                          PreparedView& prepared, GpuView& record) {
    Eigen::Matrix4f environment_from_world = Eigen::Matrix4f::Identity();
    if (environment != nullptr) {
        environment_from_world.topLeftCorner<3, 3>() = environment->rotation.conjugate().toRotationMatrix();
        const gpu::Image* diffuse = assets.image(images, environment->diffuse_map.id());
        const gpu::Image* specular = assets.image(images, environment->specular_map.id());
        // Until both cubes are in the store the view is lit by the black cube,
        // and so it stays when a map is not a cube.
        const bool cubes = diffuse != nullptr && specular != nullptr && diffuse->desc().kind == gpu::ImageKind::cube &&
                           specular->desc().kind == gpu::ImageKind::cube;
        if (diffuse != nullptr && specular != nullptr && !cubes && refused_environments_.insert(prepared.view.entity.to_bits()).second) {
            vorrik_log::warn(kLogTarget, "the environment map of camera {} lights nothing: its maps are not cubes",
                             app::debug_string(prepared.view.entity));
        }
        if (cubes) {
            prepared.environment_diffuse = *diffuse;
            prepared.environment_specular = *specular;
            sample(*diffuse);
            sample(*specular);
            record.environment[0] = environment->intensity;
            record.environment[1] = static_cast<float>(specular->desc().mip_levels - 1);
        }
    }
    std::memcpy(record.environment_from_world, environment_from_world.data(), sizeof(record.environment_from_world));
    prepared.probes = light_probes_.prepare_view(prepared.view.entity, prepared.view.world_position);
    for (std::uint32_t i = 0; i < prepared.probes.count; ++i) {
        sample(prepared.probes.diffuse[i]);
        sample(prepared.probes.specular[i]);
    }
}

}  // namespace render_platform::render::detail
