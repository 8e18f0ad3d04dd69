#pragma once

// Whole-file reading and writing of the sampler: the pipeline cache goes
// through readFile and writeFileAtomic, the baked outputs through replaceFile.

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <vector>

namespace IBLLib {

/// Reads the whole file into `data`; false (and "Failed to open file %s\n")
/// when it cannot be opened, false too for an empty file or a short read.
bool readFile(const char* path, std::vector<char>& data);

/// Creates or truncates `path` and writes the bytes; true only when `count`
/// is not zero and every byte was written.
bool writeFile(const char* path, const char* data, std::size_t count);

/// Writes "{path}.tmp.{pid}" and renames it over `path`, so the previous
/// content is replaced in one step or not at all. The temporary file is
/// created exclusively (mode 0600, no link followed): anything already at
/// that name fails the write and is left as it was.
bool writeFileAtomic(const char* path, const char* data, std::size_t count);

/// Writes the bytes to a new file beside `path` (mode 0666 before the umask)
/// and renames it over `path` once complete: a failed write leaves the
/// previous file untouched and no temporary file behind.
bool replaceFile(const char* path, std::span<const std::byte> bytes);

/// The system call every write above goes through; tests replace it to make
/// a write fail part way.
extern ssize_t (*writeBytes)(int fd, const void* data, std::size_t count);

}  // namespace IBLLib
