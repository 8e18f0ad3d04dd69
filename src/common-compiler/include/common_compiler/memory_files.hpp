#pragma once

// A file source over files held in memory: tests and fuzz targets serve
// whole scene trees from it without touching the disk.

#include "common_compiler/file_source.hpp"

#include <vorrik_utils/path.hpp>

#include <map>
#include <string_view>
#include <system_error>

namespace common_compiler {

class MemoryFiles final : public AsyncLoad2Buf {
public:
    void add(const std::filesystem::path& path, std::string_view text) { files_[path] = Bytes(text.begin(), text.end()); }

    std::future<Bytes> try_load_async(const std::filesystem::path& path) const override {
        std::promise<Bytes> promise;
        const auto found = files_.find(path);
        if (found == files_.end()) {
            promise.set_exception(std::make_exception_ptr(vorrik_utils::path::PathError(
                path, std::make_error_code(std::errc::no_such_file_or_directory), "read_to_buf failed")));
        } else {
            promise.set_value(found->second);
        }
        return promise.get_future();
    }

    std::future<bool> exists(const std::filesystem::path& path) const override {
        std::promise<bool> promise;
        promise.set_value(files_.contains(path));
        return promise.get_future();
    }

private:
    std::map<std::filesystem::path, Bytes> files_;
};

}  // namespace common_compiler
