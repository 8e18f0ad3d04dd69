/*
 * Connects the application to the native desktop: registers its desktop identity while the plugin
 * is built and sets the primary window's icon at PreStartup. Neither a RegistrationError nor an
 * icon failure stops the start; both end up in the log. A registration problem found in build is
 * parked as a resource, which finish removes and reports.
 */
#include <zirivirid/native_window/native_window.hpp>

#include <zirivirid/native_window/icon.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <vorrik_log/log.hpp>

#include <stb_image.h>

#include <fmt/format.h>

#include <cstring>

namespace zirivirid::native_window {
namespace {

constexpr std::string_view kLogTarget = "zirivirid::native_window";

}  // namespace

RuntimeIcon load_runtime_icon() {
    const std::span<const std::uint8_t> png = embedded_icon_png();
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 asks for RGBA whatever the PNG stores, so the buffer holds width * height * 4
    // bytes.
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) throw RuntimeIconError(fmt::format("failed to decode embedded PNG: {}", stbi_failure_reason()));
    // The pixels are copied into the icon because the decoder's buffer is freed right after.
    RuntimeIcon icon{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                     std::vector<std::uint8_t>(pixels, pixels + std::size_t(width) * height * 4)};
    stbi_image_free(pixels);
    return icon;
}

void apply_primary_window_icon(render_platform::app::World& world) {
    const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>();
    if (primary == nullptr) {
        vorrik_log::error(kLogTarget, "failed to resolve the RarareRud primary window entity");
        return;
    }
    // A missing icon is cosmetic, so a standard exception from decoding or setting it is logged
    // and startup goes on.
    try {
        const RuntimeIcon icon = load_runtime_icon();
        primary->window().set_icon(icon.width, icon.height, icon.rgba);
    } catch (const std::exception& error) {
        vorrik_log::error(kLogTarget, "failed to load the RarareRud runtime icon: {}", error.what());
    }
}

void NativeWindowIntegrationPlugin::build(render_platform::app::App& app) {
    // A RegistrationError is kept for finish; other exception types leave build. AlreadySystemWide
    // and Registered need no message.
    try {
        const linux_desktop::RegistrationOutcome outcome = linux_desktop::register_desktop(linux_desktop::DesktopEnvironment::from_process());
        if (outcome == linux_desktop::RegistrationOutcome::MissingUserDataDir)
            app.insert_resource(PendingDesktopRegistrationDiagnostic{MissingUserDataDir{}});
    } catch (const linux_desktop::RegistrationError& error) {
        app.insert_resource(PendingDesktopRegistrationDiagnostic{error});
    }
    // Added whether or not registration worked, since the window icon comes from the embedded PNG
    // and not from the registered files.
    app.add_systems(render_platform::app::PreStartup{},
                    render_platform::app::system("zirivirid::native_window::apply_primary_window_icon", apply_primary_window_icon));
}

void NativeWindowIntegrationPlugin::finish(render_platform::app::App& app) {
    // Removing the resource while reading it means a problem is reported once; no resource means
    // there is nothing to report.
    const std::optional<PendingDesktopRegistrationDiagnostic> pending = app.world().remove_resource<PendingDesktopRegistrationDiagnostic>();
    if (!pending) return;
    if (std::holds_alternative<MissingUserDataDir>(pending->problem)) {
        vorrik_log::warn(kLogTarget, "cannot register RarareRud desktop identity without an absolute XDG_DATA_HOME or HOME");
    } else {
        vorrik_log::warn(kLogTarget, "failed to register RarareRud desktop identity: {}",
                         std::get<linux_desktop::RegistrationError>(pending->problem).what());
    }
}

}  // namespace zirivirid::native_window
