#pragma once

// F11 toggles the primary window between windowed and borderless full
// screen ("zirivirid::fullscreen::toggle_fullscreen", Update). A held key
// toggles once; without a window nothing happens.

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

namespace zirivirid::fullscreen {

void toggle_fullscreen(render_platform::app::World& world);

class FullscreenPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::fullscreen
