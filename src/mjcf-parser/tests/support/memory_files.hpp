#pragma once

// A file source over files held in memory, for tests and the fuzz target.

#include <common_compiler/file_source.hpp>
#include <vorrik_utils/path.hpp>

#include <map>
#include <string>
#include <system_error>

namespace mjcf::testing {

class MemoryFiles final : public common_compiler::AsyncLoad2Buf {
public:
    void add(const std::filesystem::path& path, std::string_view text) {
        files_[path] = common_compiler::Bytes(text.begin(), text.end());
    }

    std::future<common_compiler::Bytes> try_load_async(const std::filesystem::path& path) const override {
        std::promise<common_compiler::Bytes> promise;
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
    std::map<std::filesystem::path, common_compiler::Bytes> files_;
};

}  // namespace mjcf::testing
