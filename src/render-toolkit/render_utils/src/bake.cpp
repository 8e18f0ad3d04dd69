/*
 * Assembles a light probe's components and queues them as one spawn, so the caller holds the
 * entity's id before the queue has been applied.
 */
#include <render_toolkit/render_utils/bake.hpp>

#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera_settings.hpp>

namespace render_toolkit::render_utils::bake {

render_platform::app::Entity spawn_probe(render_platform::app::Commands& commands,
                                         const render_platform::app::Handle<render_platform::render::Image>& diffuse_map,
                                         const render_platform::app::Handle<render_platform::render::Image>& specular_map,
                                         const Eigen::Vector3f& position, const Eigen::Vector3f& scale, float intensity) {
    using render_platform::render::EnvironmentMapLight;
    EnvironmentMapLight light;
    light.diffuse_map = diffuse_map;
    light.specular_map = specular_map;
    light.intensity = intensity;
    // The translation alone leaves the rotation at identity, and the scale then replaces the
    // default: (2, 4, 6) stretches the unit cube to 2 by 4 by 6.
    render_platform::app::Transform transform = render_platform::app::Transform::from_translation(position);
    transform.scale = scale;
    return commands.spawn(render_platform::render::LightProbe{}, std::move(light), transform).id();
}

}  // namespace render_toolkit::render_utils::bake
