#include "rararerud/asset/bufs.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_utils/path.hpp>

namespace rararerud::asset {

std::filesystem::path resolve(const std::filesystem::path& base_dir, const std::filesystem::path& path) {
    if (base_dir.empty()) return path;
    return vorrik_utils::path::normalize_path(base_dir / path);
}

void read_into(BufMap& bufs, const std::filesystem::path& path) {
    common_compiler::Bytes bytes;
    try {
        bytes = common_compiler::read_to_buf(path);
    } catch (const vorrik_utils::path::PathError& failure) {
        throw common_compiler::LoadError(common_compiler::LoadError::IoError{failure});
    }
    bufs.insert_or_assign(path, std::move(bytes));
}

}  // namespace rararerud::asset
