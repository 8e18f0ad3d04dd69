#pragma once

// The one way a load reads a file from the local file system: the path must
// name a regular file once links are followed (a device such as /dev/zero
// never ends, a FIFO blocks until a writer comes), and the file is read with
// a bound on its size.

#include "vorrik_utils/path.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorrik_utils::path {

/// The largest file a load reads, in bytes (2 GiB).
inline constexpr std::uint64_t kMaxReadFileBytes = std::uint64_t{1} << 31;

/// The whole file at `path`. Throws `PathError` with `desc`: the OS error
/// when it cannot be opened or read, "`{path}` is not a regular file", or
/// "`{path}` holds {n} bytes, more than the {bound} a load reads".
std::vector<std::uint8_t> read_regular_file(const std::filesystem::path& path, const std::string& desc);

/// The same rules on a descriptor already open for reading, named `path`;
/// the caller keeps and closes `fd`.
std::vector<std::uint8_t> read_regular_fd(int fd, const std::filesystem::path& path, const std::string& desc);

}  // namespace vorrik_utils::path
