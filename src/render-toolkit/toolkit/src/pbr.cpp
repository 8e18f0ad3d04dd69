/*
 * Registers PbrMaterial as an asset type and sets up drawing for materials extended with Pbr.
 */
#include <render_toolkit/shader/pbr.hpp>

#include <render_platform/app/asset_plugin.hpp>

namespace render_toolkit::shader {

void PbrShaderPlugin::build(render_platform::app::App& app) {
    render_platform::app::init_asset<PbrMaterial>(app);
    render_platform::render::draw_extended<Pbr>(app);
}

}  // namespace render_toolkit::shader
