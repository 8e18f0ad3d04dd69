/*
 * Registers the application with a Linux desktop by placing an icon and a desktop entry in the
 * user's data directory. DesktopEnvironment collects the candidate directories from the
 * environment, and register_desktop decides whether a system-wide copy is enough or user files
 * must be written. Files are compared first and replaced through a temporary file and a rename, so
 * readers see either the old or the new content. Failures surface as RegistrationError with the
 * path, the action and the system error.
 */
#include <zirivirid/native_window/linux_desktop.hpp>

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/native_window/icon.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace zirivirid::native_window::linux_desktop {
namespace fs = std::filesystem;

namespace {

// Unset, empty and relative values all give nothing, so callers can rely on an absolute path.
std::optional<fs::path> absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// Must be called before anything else that may change errno, such as a close.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

/// An entry's type without following a link: nothing when it does not exist.
std::optional<mode_t> entry_type(const fs::path& path, std::string_view action) {
    struct stat status;
    if (lstat(path.c_str(), &status) == 0) return status.st_mode & S_IFMT;
    // ENOTDIR means a parent in the path is not a directory, so the entry cannot exist either.
    // Other errors leave the answer unknown and are thrown.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw RegistrationError(path, std::string(action), last_error());
}

/// The bytes of a regular file, or nothing for anything else; links are not followed.
std::optional<std::string> read_regular(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status;
    std::optional<std::string> bytes;
    // The type is checked on the open descriptor, so the object tested is the one that is read.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string read_so_far;
        char buffer[8192];
        ssize_t got = 0;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) read_so_far.append(buffer, static_cast<std::size_t>(got));
        // A read that ends in an error leaves the result empty instead of returning partial
        // content.
        if (got == 0) bytes = std::move(read_so_far);
    }
    close(fd);
    return bytes;
}

void make_registration_directory(const fs::path& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) throw RegistrationError(directory, "create registration directory", error);
}

// Reports whether a data directory already holds a matching entry and an icon. Any doubt, such as
// an unreadable file, counts as incomplete.
bool complete_in(const fs::path& data_dir) {
    const fs::path desktop = desktop_path(data_dir);
    std::error_code ignored;
    // symlink_status does not follow links, so a linked desktop entry counts as incomplete; a
    // failed lookup gives a type that is not regular.
    if (!fs::is_regular_file(fs::symlink_status(desktop, ignored))) return false;
    const std::optional<std::string> bytes = read_regular(desktop);
    if (!bytes) return false;
    const std::string id(app::kApplicationId);
    const auto equals = [&](std::string_view key, std::string_view wanted) {
        const std::optional<std::string> value = desktop_entry_value(*bytes, key);
        return value && *value == wanted;
    };
    const std::optional<std::string> exec = desktop_entry_value(*bytes, "Exec");
    // Exec has to be present and non-empty but may hold any command, while the other four keys
    // must match exactly.
    if (!equals("Type", "Application") || !equals("Name", kDisplayName) || !exec || exec->empty() || !equals("Icon", id) ||
        !equals("StartupWMClass", id))
        return false;
    // The icon only has to exist as a regular file; its bytes are not compared.
    return fs::is_regular_file(fs::symlink_status(icon_path(data_dir), ignored));
}

}  // namespace

// The base class is initialised first, so the message is formatted before the path and action are
// moved into the members.
RegistrationError::RegistrationError(fs::path path_in, std::string action_in, std::error_code source_in)
    : std::runtime_error(fmt::format("{} {}: {}", action_in, path_in.string(), source_in.message())),
      path(std::move(path_in)),
      action(std::move(action_in)),
      source(source_in) {}

DesktopEnvironment DesktopEnvironment::from_process() {
    DesktopEnvironment environment;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty variable falls back to the two directories the XDG base directory
    // specification names.
    if (dirs == nullptr || *dirs == '\0') {
        environment.data_dirs = {"/usr/local/share", "/usr/share"};
    } else {
        std::string_view rest = dirs;
        while (true) {
            const std::size_t colon = rest.find(':');
            const fs::path entry(std::string(rest.substr(0, colon)));
            // For "/a::b:/c" the pieces are "/a", "", "b" and "/c"; the empty and relative ones
            // are dropped, leaving "/a" and "/c".
            if (entry.is_absolute()) environment.data_dirs.push_back(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    environment.data_home = absolute_variable("XDG_DATA_HOME");
    environment.home = absolute_variable("HOME");
    return environment;
}

fs::path desktop_path(const fs::path& data_dir) {
    return data_dir / "applications" / fmt::format("{}.desktop", app::kApplicationId);
}

fs::path icon_path(const fs::path& data_dir) {
    return data_dir / "icons/hicolor/256x256/apps" / fmt::format("{}.png", app::kApplicationId);
}

// The entry carries the name, icon and window class. NoDisplay keeps it out of application menus,
// and its Exec command is "false", which does nothing and exits with failure.
std::string desktop_entry_text() {
    return fmt::format("[Desktop Entry]\nType=Application\nName={0}\nExec=false\nIcon={1}\nStartupWMClass={1}\nNoDisplay=true\n",
                       kDisplayName, app::kApplicationId);
}

bool path_entry_exists(const fs::path& path, std::string_view action) { return entry_type(path, action).has_value(); }

// Returns the first value for a key in the [Desktop Entry] group. Nothing is trimmed or unescaped:
// "Name=X" yields "X" for "Name", while "Name =X" does not match.
std::optional<std::string> desktop_entry_value(std::string_view bytes, std::string_view key) {
    bool inside = false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without a newline is still parsed; the remainder then becomes empty and ends
        // the loop.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            // Every header resets the flag, so a key of the same name in another group is not
            // picked up.
            inside = line == "[Desktop Entry]";
            continue;
        }
        if (!inside || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (line.substr(0, equals) == key) return std::string(line.substr(equals + 1));
    }
    return std::nullopt;
}

// Makes the file at path hold exactly these bytes. The path needs a parent directory, which is
// created if missing.
void write_canonical_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (!path.has_parent_path()) vorrik_utils::panic("registration path must have a parent");
    const fs::path directory = path.parent_path();
    make_registration_directory(directory);
    // The directory itself must not be a link: everything below goes through its descriptor.
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) throw RegistrationError(directory, "inspect registration destination", last_error());
    const std::string name = path.filename().string();
    const std::string_view wanted(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::optional<mode_t> type = [&] {
        struct stat status;
        // A link at the destination is seen as a link, so it goes on to the rename, which replaces
        // the link and leaves its target alone.
        if (fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return std::optional<mode_t>(status.st_mode & S_IFMT);
        if (errno == ENOENT) return std::optional<mode_t>();
        const std::error_code error = last_error();
        close(dir);
        throw RegistrationError(path, "inspect registration destination", error);
    }();
    // Identical content ends here without a write, so repeated starts leave the file untouched.
    if (type == S_IFREG) {
        const std::optional<std::string> current = read_regular(path);
        if (current && *current == wanted) {
            close(dir);
            return;
        }
    } else if (type == S_IFDIR) {
        // A rename cannot put a file over a directory, so this is reported before any temporary
        // file is made.
        close(dir);
        throw RegistrationError(path, "remove existing registration destination", std::make_error_code(std::errc::is_a_directory));
    }
    // A new file beside the destination, made exclusively, renamed over it.
    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The temporary sits in the destination directory, which keeps the rename within one file
        // system and therefore atomic.
        temporary = fmt::format(".{}.{:08x}.tmp", name, random());
        fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name clash is worth another random name; any other error would repeat, so it ends
        // the loop.
        if (fd < 0 && errno != EEXIST) break;
    }
    // Cleans up and throws, so calls to it do not return. The error is passed in by value because
    // close and unlinkat may overwrite errno.
    const auto fail = [&](std::error_code error) {
        if (fd >= 0) close(fd);
        unlinkat(dir, temporary.c_str(), 0);
        close(dir);
        throw RegistrationError(path, "write registration destination", error);
    };
    if (fd < 0) fail(last_error());
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may accept fewer bytes than asked: if 4096 of 10000 are taken, the next pass
        // continues at offset 4096.
        const ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail(last_error());
        written += static_cast<std::size_t>(put);
    }
    // close can report a delayed write error. fd is set to -1 first so that fail does not close
    // the same descriptor twice.
    if (close(fd) != 0) {
        fd = -1;
        fail(last_error());
    }
    fd = -1;
    if (renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) fail(last_error());
    close(dir);
}

RegistrationOutcome register_desktop(const DesktopEnvironment& environment) {
    std::optional<fs::path> user;
    // An absolute XDG_DATA_HOME wins over the default below HOME.
    if (environment.data_home) user = environment.data_home;
    else if (environment.home) user = *environment.home / ".local/share";
    // User files take precedence over system ones, so if either already exists both are brought up
    // to date even when a system-wide copy is complete.
    const bool user_files = user && (path_entry_exists(desktop_path(*user), "inspect user desktop registration destination") ||
                                     path_entry_exists(icon_path(*user), "inspect user icon registration destination"));
    if (!user_files) {
        for (const fs::path& data_dir : environment.data_dirs)
            if (complete_in(data_dir)) return RegistrationOutcome::AlreadySystemWide;
        if (!user) return RegistrationOutcome::MissingUserDataDir;
    }
    // The icon goes first: if writing it throws, no new entry is left pointing to a missing icon.
    write_canonical_file(icon_path(*user), embedded_icon_png());
    const std::string entry = desktop_entry_text();
    write_canonical_file(desktop_path(*user), std::span(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size()));
    return RegistrationOutcome::Registered;
}

}  // namespace zirivirid::native_window::linux_desktop
