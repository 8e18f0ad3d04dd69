#pragma once

// The desktop identity of the application: a desktop entry and a 256 x 256
// icon named after the application's identifier, found system-wide or
// written into the user's data directory, so that task bars match the
// window (whose X11 class is the identifier) with a name and an icon.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace zirivirid::native_window::linux_desktop {

/// The name in the desktop entry and in every message of the registration.
inline constexpr std::string_view kDisplayName = "RarareRud";

struct DesktopEnvironment {
    /// XDG_DATA_DIRS' absolute entries in order; /usr/local/share and /usr/share when unset or empty.
    std::vector<std::filesystem::path> data_dirs;
    /// XDG_DATA_HOME when set, non-empty and absolute.
    std::optional<std::filesystem::path> data_home;
    /// HOME when set, non-empty and absolute.
    std::optional<std::filesystem::path> home;

    static DesktopEnvironment from_process();
};

/// "{action} {path}: {error}".
class RegistrationError : public std::runtime_error {
public:
    RegistrationError(std::filesystem::path path, std::string action, std::error_code source);
    std::filesystem::path path;
    std::string action;
    std::error_code source;
};

enum class RegistrationOutcome : std::uint8_t {
    Registered,          // the user's files are in place
    AlreadySystemWide,   // a complete registration in a system data directory
    MissingUserDataDir,  // neither a user data directory nor a system registration
};

std::filesystem::path desktop_path(const std::filesystem::path& data_dir);
std::filesystem::path icon_path(const std::filesystem::path& data_dir);

/// The seven lines of the user's desktop entry.
std::string desktop_entry_text();

/// Whether anything (a dangling link too) is at `path`; other failures are `RegistrationError` with `action`.
bool path_entry_exists(const std::filesystem::path& path, std::string_view action);

/// The value of `key` in the "[Desktop Entry]" group, byte for byte.
std::optional<std::string> desktop_entry_value(std::string_view bytes, std::string_view key);

/// Puts exactly `bytes` at `path` as a regular file, unless it already holds
/// them. Written into a new file created exclusively beside it and renamed
/// into place; a symbolic link at the destination is replaced, never written
/// through, and a directory reached through a symbolic link is refused.
void write_canonical_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

/// Makes sure the entry and the icon are installed, once per windowed start.
RegistrationOutcome register_desktop(const DesktopEnvironment& environment);

}  // namespace zirivirid::native_window::linux_desktop
