#include "rararerud/asset/bufs.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_utils/path.hpp>

namespace rararerud::asset {

std::filesystem::path resolve(const std::filesystem::path& base_dir, const std::filesystem::path& path) {
    if (base_dir.empty()) return path;
    return vorrik_utils::path::normalize_path(base_dir / path);
}

bool read_into(BufMap& bufs, const std::filesystem::path& path) {
    // A file that several assets name (a URDF link's visual and collision) is read once.
    if (bufs.contains(path)) return false;
    common_compiler::Bytes bytes;
    try {
        bytes = common_compiler::read_to_buf(path);
    } catch (const vorrik_utils::path::PathError& failure) {
        throw common_compiler::LoadError(common_compiler::LoadError::IoError{failure});
    }
    bufs.emplace(path, std::move(bytes));
    return true;
}

}  // namespace rararerud::asset
