#pragma once

// The depth post-process: shows the depth of cameras that carry
// `DepthRenderSettings`. Its pass is not part of this build, so the plug-in
// installs nothing yet; depth-only cameras keep their depth prepass.

#include <render_platform/app/plugin.hpp>

namespace render_toolkit::depth_utils {

class DepthPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App&) override {}
};

}  // namespace render_toolkit::depth_utils
