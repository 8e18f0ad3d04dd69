#include "common_compiler/file_source.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common_compiler {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw vorrik_utils::path::PathError(path, std::error_code(error, std::system_category()), "read_to_buf failed");
}

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Bytes read_to_buf(const std::filesystem::path& path) {
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) fail(path, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) fail(path, errno);
    Bytes out;
    out.reserve(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0);
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

std::future<Bytes> MockAsyncLoader::try_load_async(const std::filesystem::path& path) const {
    return std::async(std::launch::deferred, [path] { return read_to_buf(path); });
}

std::future<bool> MockAsyncLoader::exists(const std::filesystem::path& path) const {
    return std::async(std::launch::deferred, [path] {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    });
}

}  // namespace common_compiler
