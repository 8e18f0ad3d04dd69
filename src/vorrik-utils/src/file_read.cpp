#include "vorrik_utils/file_read.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrik_utils::path {

namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void os_failure(const std::filesystem::path& path, int error, const std::string& desc) {
    throw PathError(path, std::error_code(error, std::system_category()), desc);
}

[[noreturn]] void too_large(const std::filesystem::path& path, std::uint64_t bytes, const std::string& desc) {
    throw PathError(path, std::make_error_code(std::errc::file_too_large),
                    fmt::format("`{}` holds {} bytes, more than the {} a load reads", display(path), bytes, kMaxReadFileBytes), desc);
}

}  // namespace

std::vector<std::uint8_t> read_regular_file(const std::filesystem::path& path, const std::string& desc) {
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) os_failure(path, errno, desc);
    return read_regular_fd(file.fd, path, desc);
}

std::vector<std::uint8_t> read_regular_fd(int fd, const std::filesystem::path& path, const std::string& desc) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) os_failure(path, errno, desc);
    if (!S_ISREG(info.st_mode)) {
        throw PathError(path, std::make_error_code(std::errc::invalid_argument), fmt::format("`{}` is not a regular file", display(path)),
                        desc);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxReadFileBytes) too_large(path, size, desc);
    std::vector<std::uint8_t> out;
    out.reserve(size);
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            os_failure(path, errno, desc);
        }
        if (n == 0) break;
        // A file that grows while it is read is bounded as well.
        if (out.size() + static_cast<std::size_t>(n) > kMaxReadFileBytes) too_large(path, out.size() + static_cast<std::size_t>(n), desc);
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

}  // namespace vorrik_utils::path
