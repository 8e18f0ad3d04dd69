/*
 * Reads and writes whole files over POSIX descriptors, reporting success as a bool and printing a
 * line when a file cannot be opened. The replacing writers fill a temporary file beside the target
 * and rename it over the target, so readers see the old contents or the new ones and a failed
 * write leaves the target alone. An empty file or an empty buffer counts as failure throughout.
 */
#include "gltf_ibl_sampler_sys/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace IBLLib {

// A replaceable pointer: writeAll sends its writes through it, so a substitute can produce short
// writes or errors.
ssize_t (*writeBytes)(int fd, const void* data, std::size_t count) = ::write;

namespace {

void printOpenFailure(const char* path) { std::printf("Failed to open file %s\n", path); }

bool writeAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        // A write may accept fewer bytes than asked: with 10 to go and 4 accepted, the next pass
        // offers the remaining 6.
        const ssize_t written = writeBytes(fd, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

/// Writes the bytes to an open descriptor and closes it; true only when
/// there were bytes and all of them reached the file.
bool writeAndClose(int fd, const char* data, std::size_t count) {
    const bool written = writeAll(fd, data, count);
    // Closed even after a failed write, so the descriptor does not leak; a close error counts as
    // failure because delayed write errors can surface there.
    const bool closed = ::close(fd) == 0;
    return count != 0 && written && closed;
}

/// Opens a file that must not exist yet: a planted file or link at the name
/// fails the open instead of receiving the bytes.
int createExclusive(const char* path, mode_t mode) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool renameOrRemove(const std::string& temporary, const char* path) {
    if (::rename(temporary.c_str(), path) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace

bool readFile(const char* path, std::vector<char>& data) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        printOpenFailure(path);
        return false;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Nothing is read when the size is zero or the descriptor cannot seek, and data then keeps its
    // old contents.
    bool complete = size > 0 && ::lseek(fd, 0, SEEK_SET) == 0;
    if (complete) {
        data.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR) continue;
            // Reaching the end early, as when the file shrank after it was measured, yields false
            // with data already resized.
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        complete = done == data.size();
    }
    ::close(fd);
    return complete;
}

bool writeFile(const char* path, const char* data, std::size_t count) {
    // Truncates in place, so a failure later on leaves the target empty or partly written.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        printOpenFailure(path);
        return false;
    }
    return writeAndClose(fd, data, count);
}

bool writeFileAtomic(const char* path, const char* data, std::size_t count) {
    if (path == nullptr) return false;
    // For path "a.bin" and process 42 this gives "a.bin.tmp.42"; if that name is taken, the
    // exclusive open fails.
    const std::string temporary = std::string(path) + ".tmp." + std::to_string(::getpid());
    // The rename keeps this mode, so the finished file is accessible to its owner only.
    const int fd = createExclusive(temporary.c_str(), 0600);
    if (fd < 0) {
        printOpenFailure(temporary.c_str());
        return false;
    }
    if (!writeAndClose(fd, data, count)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return renameOrRemove(temporary, path);
}

bool replaceFile(const char* path, std::span<const std::byte> bytes) {
    // A counter keeps two writers of one process (two bakes on two threads)
    // from meeting at one temporary name.
    static std::atomic<unsigned> next{0};
    const std::string prefix = std::string(path) + ".tmp." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string temporary = prefix + std::to_string(next.fetch_add(1));
        const int fd = createExclusive(temporary.c_str(), 0666);
        // Only a taken name is worth another number; other open errors end the loop and are
        // reported below.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        if (!writeAndClose(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
            ::unlink(temporary.c_str());
            return false;
        }
        return renameOrRemove(temporary, path);
    }
    printOpenFailure(path);
    return false;
}

}  // namespace IBLLib
