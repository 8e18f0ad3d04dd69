#pragma once

// Writes a file so that a failure never harms what was there: the bytes go
// to a new file beside the target, created exclusively, which replaces the
// target only once every byte is written.

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace rararerud_py::render {

/// Where the encoder puts its bytes; buffered in 8 KiB.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual void write(std::span<const std::byte> bytes) = 0;
};

/// Runs `encode` into a new file beside `path` and renames it onto `path`
/// when `encode` returns true and every byte reached the disk. On failure
/// the new file is removed, `path` is unchanged, and the result is the reason
/// ("encoding failed" when `encode` returned false). Empty on success.
std::string replace_file(const std::string& path, const std::function<bool(FileSink&)>& encode);

}  // namespace rararerud_py::render
