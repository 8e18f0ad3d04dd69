/*
 * Adds the render toolkit's depth plugin to the app and registers no systems of its own.
 */
#include <zirivirid/depth_utils/depth_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_toolkit/depth_utils/depth_plugin.hpp>

namespace zirivirid::depth_utils {

void MultibodyDepthPlugin::build(render_platform::app::App& app) { app.add_plugins(render_toolkit::depth_utils::DepthPlugin()); }

}  // namespace zirivirid::depth_utils
