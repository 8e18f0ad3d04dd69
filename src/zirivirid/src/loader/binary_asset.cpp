/*
 * Reads a whole asset file into memory as raw bytes, and turns a non-regular file or a failed read
 * into one LoadError that carries the path, an error kind and a cause.
 */
#include <zirivirid/loader/binary_asset.hpp>

#include <common_compiler/error.hpp>
#include <vorrik_utils/path.hpp>

#include <system_error>

namespace zirivirid::loader {

namespace {

common_compiler::LoadError failed(const std::filesystem::path& path, std::errc kind, std::string cause) {
    return common_compiler::LoadError(common_compiler::LoadError::IoError{
        vorrik_utils::path::PathError(path, std::make_error_code(kind), std::move(cause), "BianryAssetLoader failed")});
}

}  // namespace

BinaryAsset BianryAssetLoader::load(render_platform::app::Reader& reader, render_platform::app::LoadContext& context) const {
    const std::filesystem::path& path = context.path().path();
    if (!reader.is_regular_file()) throw failed(path, std::errc::invalid_argument, "not a regular file");
    // Reader errors alone are translated, keeping their text as the cause; any other exception
    // passes through as it is.
    try {
        return BinaryAsset{reader.read_to_end()};
    } catch (const render_platform::app::AssetReaderError& e) {
        throw failed(path, std::errc::io_error, e.what());
    }
}

}  // namespace zirivirid::loader
