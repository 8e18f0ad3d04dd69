/*
 * Gives texture tests a running app whose asset server reads from a private directory on disk. A
 * test writes its files, asks the server for a handle, then calls settle, image or error, which
 * run frames until that load finishes or time runs out. The constructor makes the directory and
 * the destructor deletes it with everything the test wrote.
 */
#pragma once

// An app with the asset server over a fresh temporary directory and the
// image loader registered, for the loader and scene-loading tests.

#include <render_toolkit/io/texture/mip_texture_loader.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/render/image.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace render_toolkit::io::texture::testing {

class AssetRig {
public:
    AssetRig() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string and is the real path only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "render-toolkit-texture-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        render_platform::app::AssetPlugin assets;
        // Must be set before the plugin is moved into the app on the next line.
        assets.file_path = root_;
        app.add_plugins(render_platform::app::TimePlugin(), std::move(assets));
        register_mip_texture_loader(app);
    }
    ~AssetRig() { std::filesystem::remove_all(root_); }
    // A copy would share the directory, and the first rig destroyed would delete it under the
    // other.
    AssetRig(const AssetRig&) = delete;
    AssetRig& operator=(const AssetRig&) = delete;

    void write(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) const {
        // An ofstream creates no directories, so a nested path such as "env/pano.hdr" needs its
        // parent made first.
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::filesystem::path& relative, const std::string& text) const {
        write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    const render_platform::app::AssetServer& server() { return app.world().resource<render_platform::app::AssetServer>(); }

    /// Frames until the load has left Loading (for at most two minutes).
    template <class T>
    render_platform::app::LoadState settle(const render_platform::app::Handle<T>& handle) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < give_up) {
            app.update();
            const auto state = server().get_load_state(handle);
            // A handle the server reports no state for keeps the loop running, just like one still
            // loading.
            if (state && !std::holds_alternative<render_platform::app::Loading>(*state)) return *state;
        }
        // Running out of time is reported as Loading, so error() then returns "" as it does for a
        // success.
        return render_platform::app::Loading{};
    }

    /// The loaded image, or null when the load failed.
    const render_platform::render::Image* image(const render_platform::app::Handle<render_platform::render::Image>& handle) {
        settle(handle);
        return app.world().resource<render_platform::app::Assets<render_platform::render::Image>>().get(handle.id());
    }

    /// The error text of a failed load ("" otherwise).
    std::string error(const render_platform::app::Handle<render_platform::render::Image>& handle) {
        const auto state = settle(handle);
        const auto* failed = std::get_if<render_platform::app::Failed>(&state);
        return failed == nullptr ? std::string() : std::string(failed->error->what());
    }

    render_platform::app::App app;

private:
    std::filesystem::path root_;
};

}  // namespace render_toolkit::io::texture::testing
