#pragma once

// The window's desktop identity. `NativeWindowIntegrationPlugin` (windowed
// runs only, before the window shell) registers the desktop entry and icon
// while it is built and reports a problem when the plug-ins are finished;
// "zirivirid::native_window::apply_primary_window_icon" gives the window its
// icon in the first frame's pre-start-up.

#include <zirivirid/native_window/linux_desktop.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

namespace zirivirid::native_window {

/// A registration problem carried from build to finish (a resource).
struct MissingUserDataDir {};
struct PendingDesktopRegistrationDiagnostic {
    std::variant<MissingUserDataDir, linux_desktop::RegistrationError> problem;
};

/// The embedded icon could not be decoded or was refused by the window shell.
class RuntimeIconError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RuntimeIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

/// The embedded icon decoded to RGBA8; `RuntimeIconError` "failed to decode embedded PNG: {}".
RuntimeIcon load_runtime_icon();

/// Sets the primary window's icon; logs what stops it.
void apply_primary_window_icon(render_platform::app::World& world);

class NativeWindowIntegrationPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
    void finish(render_platform::app::App& app) override;
};

}  // namespace zirivirid::native_window
