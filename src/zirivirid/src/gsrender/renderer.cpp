/*
 * Forwards plugin setup to the splat renderer's own plugin.
 */
#include <zirivirid/gsrender/renderer.hpp>

namespace zirivirid::gsrender {

void GaussianSplattingPlugin::build(render_platform::app::App& app) { app.add_plugins(splat_render::SplatRenderPlugin()); }

}  // namespace zirivirid::gsrender
