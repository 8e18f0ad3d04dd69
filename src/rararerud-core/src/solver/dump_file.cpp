/*
 * Creates the dump directory with its parents and writes each dump through a temporary file that
 * is renamed into place. Both public functions return nothing on success and the system's error
 * text on failure. After a failed write, sync, close or rename the temporary file is unlinked.
 */
#include "rararerud_core/solver/dump.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fmt/format.h>

namespace rararerud_core::solver {

namespace {

constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kFileMode = 0644;

std::string error_text(int error) { return std::strerror(error); }

// Creates one directory; one that already exists is fine.
std::optional<std::string> make_one(const std::string& dir) {
    if (::mkdir(dir.c_str(), kDirectoryMode) == 0) return std::nullopt;
    // Saved at once, because the stat call below may overwrite errno.
    const int error = errno;
    struct stat st {};
    // stat follows symbolic links, so a link to a directory passes as one.
    if (error == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
    return error_text(error == EEXIST ? ENOTDIR : error);
}

}  // namespace

std::optional<std::string> create_dump_directory(const std::string& directory) {
    if (directory.empty()) return std::nullopt;
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : std::filesystem::path(directory)) {
        prefix /= part;
        // "/a/b/" splits into "/", "a", "b" and an empty last part; the root and the empty part
        // need no mkdir.
        if (part == "/" || part.empty()) continue;
        if (auto error = make_one(prefix.string())) return error;
    }
    return std::nullopt;
}

std::optional<std::string> write_dump_file(const std::string& path, std::string_view bytes) {
    static std::atomic<std::uint64_t> counter{0};
    const std::filesystem::path target(path);
    std::string temp;
    int fd = -1;
    // Only a name that is already taken leads to another attempt, with a new counter value; any
    // other error returns at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The process id keeps processes apart and the counter keeps calls within one process
        // apart. The file sits beside the target because rename cannot cross file systems.
        const std::filesystem::path name = fmt::format(".{}.{}.{}.tmp", target.filename().string(), ::getpid(),
                                                       counter.fetch_add(1, std::memory_order_relaxed));
        temp = (target.parent_path() / name).string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd < 0 && errno != EEXIST) return error_text(errno);
    }
    if (fd < 0) return error_text(EEXIST);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return error_text(error);
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        written += std::size_t(n);
    }
    // On disk before the rename, so that a crash never leaves a short file
    // under the dump's name.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return error_text(error);
    }
    // A failed close is not repeated, since the descriptor may already be free and in use by
    // another thread.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error_text(error);
    }
    // Replaces an existing dump of the same name in one step.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error_text(error);
    }
    return std::nullopt;
}

}  // namespace rararerud_core::solver
