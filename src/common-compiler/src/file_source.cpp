/*
 * Reads files directly or through futures that are deferred: the work runs on the thread that
 * first waits for the result, and not at all if none does.
 */
#include "common_compiler/file_source.hpp"

#include <vorrik_utils/file_read.hpp>

#include <sys/stat.h>

namespace common_compiler {

Bytes read_to_buf(const std::filesystem::path& path) { return vorrik_utils::path::read_regular_file(path, "read_to_buf failed"); }

std::future<Bytes> MockAsyncLoader::try_load_async(const std::filesystem::path& path) const {
    // Captured by value, since the caller's path may be gone when this runs.
    return std::async(std::launch::deferred, [path] { return read_to_buf(path); });
}

std::future<bool> MockAsyncLoader::exists(const std::filesystem::path& path) const {
    return std::async(std::launch::deferred, [path] {
        struct stat info {};
        // True for directories too; every failure of stat counts as absent.
        return ::stat(path.c_str(), &info) == 0;
    });
}

}  // namespace common_compiler
