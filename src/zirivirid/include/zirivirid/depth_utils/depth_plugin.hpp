#pragma once

// The render toolkit's depth view for the application.

#include <render_platform/app/plugin.hpp>

namespace zirivirid::depth_utils {

/// Adds `render_toolkit::depth_utils::DepthPlugin` and nothing else.
class MultibodyDepthPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::depth_utils
