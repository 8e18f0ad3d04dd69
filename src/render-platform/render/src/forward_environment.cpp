// A view's environment map light, its cubes and its uniform's fields, and
// its light probes.

#include "forward_renderer.hpp"

#include <cstring>

namespace render_platform::render::detail {

void ForwardRenderer::prepare_environment(RenderAssets& assets, const app::Assets<Image>& images, const EnvironmentMapLight* environment,
                                          PreparedView& prepared, GpuView& record) {
    Eigen::Matrix4f environment_from_world = Eigen::Matrix4f::Identity();
    if (environment != nullptr) {
        environment_from_world.topLeftCorner<3, 3>() = environment->rotation.conjugate().toRotationMatrix();
        const gpu::Image* diffuse = assets.image(images, environment->diffuse_map.id());
        const gpu::Image* specular = assets.image(images, environment->specular_map.id());
        // Until both cubes are in the store the view is lit by the black cube.
        if (diffuse != nullptr && specular != nullptr) {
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
