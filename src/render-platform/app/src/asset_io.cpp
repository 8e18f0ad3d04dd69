/*
 * Reads assets from the file system and turns failures of the system calls into
 * `AssetReaderError`. `FileAssetReader` resolves each path with `full_path`, opens it and hands
 * the descriptor to a `FileReader`, which reads the bytes later and closes it. A missing path is
 * kept apart from other I/O errors, so callers can treat absence as a normal answer.
 */
#include <render_platform/app/asset_io.hpp>

#include <vorrik_utils/file_read.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render_platform::app {

namespace {

std::string describe(const AssetReaderError::Kind& kind) {
    if (const auto* missing = std::get_if<AssetReaderError::NotFound>(&kind)) {
        return fmt::format("Path not found: {}", vorrik_utils::path::display(missing->path));
    }
    if (const auto* refused = std::get_if<AssetReaderError::Refused>(&kind)) return refused->reason;
    const auto& io = std::get<AssetReaderError::Io>(kind);
    return fmt::format("Encountered an I/O error while loading asset {}: {}", vorrik_utils::path::display(io.path),
                       io.error.message());
}

// Owns `fd_` from construction and closes it once; copying is deleted because two owners would
// close the same descriptor twice.
class FileReader final : public Reader {
public:
    FileReader(int fd, std::filesystem::path path, bool regular) : fd_(fd), path_(std::move(path)), regular_(regular) {}
    ~FileReader() override { ::close(fd_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    Bytes read_to_end() override {
        try {
            return vorrik_utils::path::read_regular_fd(fd_, path_, "asset read failed");
        } catch (const vorrik_utils::path::PathError& e) {
            // These two codes become `Refused`, which carries the reader's own wording; other
            // codes stay `Io` with the error code kept.
            if (e.e() == std::errc::invalid_argument || e.e() == std::errc::file_too_large) {
                throw AssetReaderError(AssetReaderError::Refused{path_, e.e_display()});
            }
            throw AssetReaderError(AssetReaderError::Io{path_, e.e()});
        }
    }
    bool is_regular_file() const override { return regular_; }

private:
    int fd_;
    std::filesystem::path path_;
    bool regular_;
};

AssetReaderError io_error(const std::filesystem::path& path, int error) {
    return AssetReaderError(AssetReaderError::Io{path, std::error_code(error, std::generic_category())});
}

}  // namespace

// The base is built before `kind_`, so `describe` reads `kind` before it is moved from.
AssetReaderError::AssetReaderError(Kind kind) : vorrik_utils::Error(describe(kind)), kind_(std::move(kind)) {}

std::unique_ptr<Reader> FileAssetReader::read(const std::filesystem::path& path) const {
    const std::filesystem::path full = full_path(path);
    // Without `O_NONBLOCK`, opening a FIFO that has no writer would block here. The flag is
    // cleared again below, so later reads behave normally.
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) throw AssetReaderError(AssetReaderError::NotFound{full});
        throw io_error(full, error);
    }
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // Saved before `close`, which may overwrite `errno`.
        const int error = errno;
        ::close(fd);
        throw io_error(full, error);
    }
    return std::make_unique<FileReader>(fd, full, S_ISREG(status.st_mode));
}

bool FileAssetReader::exists(const std::filesystem::path& path) const {
    const std::filesystem::path full = full_path(path);
    struct stat status {};
    if (::stat(full.c_str(), &status) == 0) return true;
    const int error = errno;
    // `ENOTDIR` means that a parent in the path is not a directory, so nothing can exist there.
    // Other errors, such as a denied search, leave the answer unknown and throw.
    if (error == ENOENT || error == ENOTDIR) return false;
    throw io_error(full, error);
}

// Does not ask whether the file exists; empty only when the absolute path cannot be formed.
std::optional<std::filesystem::path> FileAssetReader::local_path(const std::filesystem::path& path) const {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(full_path(path), error);
    if (error) return std::nullopt;
    return vorrik_utils::path::normalize_path(absolute);
}

}  // namespace render_platform::app
