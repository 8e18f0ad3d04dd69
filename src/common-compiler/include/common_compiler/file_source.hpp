#pragma once

// The source of file bytes behind every loader. Futures complete on their
// first get(); a failed read surfaces from get() as `PathError`.

#include <vorrik_utils/path.hpp>

#include <cstdint>
#include <filesystem>
#include <future>
#include <vector>

namespace common_compiler {

using Bytes = std::vector<std::uint8_t>;

class AsyncLoad2Buf {
public:
    virtual ~AsyncLoad2Buf() = default;
    /// The whole file; get() throws `PathError` on failure.
    virtual std::future<Bytes> try_load_async(const std::filesystem::path& path) const = 0;
    virtual std::future<bool> exists(const std::filesystem::path& path) const = 0;
};

/// The local file system, read in one blocking call when the future is first
/// asked for its value.
class MockAsyncLoader final : public AsyncLoad2Buf {
public:
    std::future<Bytes> try_load_async(const std::filesystem::path& path) const override;
    std::future<bool> exists(const std::filesystem::path& path) const override;
};

/// The whole file, read by `vorrik_utils::path::read_regular_file`: a regular
/// file within its size bound. Throws `PathError` "read_to_buf failed".
Bytes read_to_buf(const std::filesystem::path& path);

}  // namespace common_compiler
