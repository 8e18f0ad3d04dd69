/*
 * Stages the new content under a random name beside the target, then renames it over the target.
 * The encoder writes through a buffered sink that remembers its first error instead of throwing,
 * so the outcome is judged once the encoder is done. From there each step runs only if no earlier
 * one failed, except the close, which always runs.
 */
#include "rararerud_py/render/replace_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace rararerud_py::render {

namespace {

constexpr std::size_t kBufferBytes = 8 * 1024;

class FdSink final : public FileSink {
public:
    explicit FdSink(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }

    void write(std::span<const std::byte> bytes) override {
        for (const std::byte b : bytes) {
            buffer_.push_back(b);
            // Flushing at exactly the reserved size keeps the buffer from growing.
            if (buffer_.size() == kBufferBytes) flush();
        }
    }

    /// Writes what is buffered; the first error is kept.
    void flush() {
        std::size_t done = 0;
        // One `write` may take fewer bytes than asked, so the loop goes on from `done`; an
        // interrupted call is retried.
        while (error_ == 0 && done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error_ = errno;
            else done += static_cast<std::size_t>(n);
        }
        // Also emptied after an error, so an encoder that keeps writing does not pile up memory.
        buffer_.clear();
    }

    int error() const noexcept { return error_; }

private:
    int fd_;
    int error_ = 0;
    std::vector<std::byte> buffer_;
};

std::string errno_text(int error) { return std::strerror(error); }

}  // namespace

std::string replace_file(const std::string& path, const std::function<bool(FileSink&)>& encode) {
    std::random_device seed;
    std::string staging;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.partial", static_cast<unsigned>(seed()));
        staging = path + suffix;
        fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A taken name gets another random suffix, up to 16 tries; other errors end at once.
        if (fd < 0 && errno != EEXIST) return errno_text(errno);
    }
    if (fd < 0) return errno_text(EEXIST);
    FdSink sink(fd);
    bool encoded = false;
    try {
        encoded = encode(sink);
    } catch (...) {
        ::close(fd);
        ::unlink(staging.c_str());
        throw;
    }
    if (encoded) sink.flush();
    std::string failure = !encoded ? "encoding failed" : sink.error() != 0 ? errno_text(sink.error()) : "";
    // Synced before the rename, so the target's name never points at data not yet flushed.
    if (failure.empty() && ::fsync(fd) != 0) failure = errno_text(errno);
    if (::close(fd) != 0 && failure.empty()) failure = errno_text(errno);
    if (failure.empty() && ::rename(staging.c_str(), path.c_str()) != 0) failure = errno_text(errno);
    if (!failure.empty()) ::unlink(staging.c_str());
    return failure;
}

}  // namespace rararerud_py::render
