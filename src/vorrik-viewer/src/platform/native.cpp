/*
 * Prepares the desktop side of the viewer and opens its online guide. At set-up the file explorer
 * is pointed at the assets folder and the profiler groups are stored in the world. Opening the
 * guide is a separate path: the language picks a page, the page is appended to the configured
 * site, and an external program is run with the result. Problems there come back as text, and an
 * empty optional means success.
 */
#include <vorrik_viewer/viewer/platform/native.hpp>

#include <tarquen_editor/files/file_explorer.hpp>

#include <render_toolkit/ui/profiler/profiler_config.hpp>
#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

// POSIX leaves the declaration of this variable to the program; it passes the current environment
// on to the child.
extern char** environ;

namespace vorrik_viewer::viewer::platform::native {

namespace fs = std::filesystem;
using render_toolkit::ui::profiler::GroupConfig;
using render_toolkit::ui::profiler::ProfilerConfig;

std::string_view guide_path(const char* lang) {
    const std::string_view value = lang == nullptr ? std::string_view() : std::string_view(lang);
    // The length is tested first so that a one-letter value is not read past its end.
    // "zh_CN.UTF-8" and "ZH" select the Chinese page, "z" and an unset variable the English one.
    const bool chinese = value.size() >= 2 && (value[0] == 'z' || value[0] == 'Z') && (value[1] == 'h' || value[1] == 'H');
    return chinese ? kChineseGuidePath : kEnglishGuidePath;
}

std::optional<std::string> open_url(const std::string& url, const std::string& opener) {
    // The casts only satisfy the argument type of posix_spawnp, which does not modify the strings.
    // The list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    // The program is looked up in PATH and started without a shell, so the address arrives as one
    // argument whatever characters it has. The error number is the return value, not errno.
    const int spawned = posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) return fmt::format("failed to launch {}: {}", opener, std::system_category().message(spawned));
    int status = 0;
    // A signal can interrupt the wait, which is then repeated. Waiting also collects the child, so
    // no zombie process remains, but the calling thread is blocked until the opener exits.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return fmt::format("failed to launch {}: {}", opener, std::system_category().message(errno));
    }
    // The shell's convention for a program it could not run.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return fmt::format("failed to launch {}: {}", opener, std::system_category().message(ENOENT));
    // An opener killed by a signal has no exit status and is reported the same way as a non-zero
    // one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fmt::format("{} returned a non-zero exit status", opener);
    return std::nullopt;
}

std::optional<std::string> open_web_viewer_guide(const ViewerGuide& guide) {
    if (guide.site.empty()) return std::string("no guide address is configured");
    return open_url(guide.site + std::string(guide_path(std::getenv("LANG"))), guide.opener);
}

namespace {

void root_explorer_at_assets(tarquen_editor::files::FileExplorer& explorer) {
    std::error_code error;
    const fs::path assets = fs::absolute("./assets", error).lexically_normal();
    // A missing folder is no error and gets an empty tree without a log line. If the existence
    // check itself fails, control goes on to the logged case below.
    if (!error && !fs::exists(assets, error) && !error) {
        explorer.directory = assets;
        explorer.tree = tarquen_editor::files::FileTree{assets, std::vector<tarquen_editor::files::FileTree>{}};
        return;
    }
    // Listing is tried only when the earlier steps succeeded; otherwise their error is the one
    // logged.
    if (!error) error = explorer.set_directory(assets);
    if (error) {
        vorrik_log::error(kLogTarget, "Failed to set file explorer directory: {}", error.message());
        explorer.directory = assets;
        explorer.tree = tarquen_editor::files::FileTree{assets, std::vector<tarquen_editor::files::FileTree>{}};
    }
}

// Every group shows two decimals; only the notation differs between them.
GroupConfig group(std::string name, std::set<std::string> metrics, bool e_notation) {
    GroupConfig config;
    config.name = std::move(name);
    config.metrics = std::move(metrics);
    config.decimals = 2;
    config.e_notation = e_notation;
    return config;
}

}  // namespace

void setup_viewer(render_platform::app::World& world) {
    tarquen_editor::files::FileExplorer& explorer =
        world.resource_mut<tarquen_editor::files::FileExplorer>().bypass_change_detection();
    root_explorer_at_assets(explorer);
    for (const char* extension : {"xml", "urdf", "json"}) explorer.add_extension_filter(extension);
    // The listing above ran before the filters: the first draw lists again with them.
    explorer.refresh_pending = true;

    ProfilerConfig profiler;
    // The residuals use e-notation, since two fixed decimals would show a small value such as
    // 0.0004 as 0.00.
    profiler.groups = {group("Perf", {"sim_step"}, false), group("Coverage", {"residual_e", "residual_n"}, true),
                       group("Iterations", {"iter_n"}, false), group("Profiler3", {"broad_phase", "collision_detector"}, false)};
    world.insert_resource(std::move(profiler));
}

}  // namespace vorrik_viewer::viewer::platform::native
