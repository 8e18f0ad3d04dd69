/*
 * Loads a scene descriptor for the asset system: TsdWorldLoader reads the file's bytes and passes
 * them to the shared scene reader. Whatever further files that reader asks for go through
 * ContextLoader, which looks in the same asset source as the scene file. Its futures are settled
 * before they are returned, so the work happens on the calling thread. Failed reads become a
 * LoadError that carries the path.
 */
#include <zirivirid/io/tsd/world_loader.hpp>

#include <common_compiler/error.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <stdexcept>
#include <system_error>

namespace zirivirid::io::tsd {

namespace rp = render_platform::app;
using common_compiler::Bytes;
using common_compiler::LoadError;
using rararerud::loader::SceneFormat;

namespace {

// The error code is io_error whatever went wrong; only the text of the cause tells one failure
// from another.
LoadError path_error(const std::filesystem::path& path, const std::exception& cause, std::string text) {
    return LoadError(LoadError::IoError{
        vorrik_utils::path::PathError(path, std::make_error_code(std::errc::io_error), cause.what(), std::move(text))});
}

/// A future that is already settled, as the load context reads in one call.
template <class T, class F>
std::future<T> settled(F&& body) {
    // The body runs at once. An exception from it is stored and thrown again by the future's
    // get(), so callers see failures there and not at the call. The future stays usable after the
    // promise is gone because its result is already set.
    std::promise<T> promise;
    try {
        promise.set_value(body());
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
    return promise.get_future();
}

/// The path the shared reader gets for the scene file. The tsd reader makes
/// its include and asset paths absolute, joining a relative file path to the
/// working directory; the file's local place in its source keeps them next
/// to the including file whatever the working directory is.
std::filesystem::path tsd_reader_path(const std::variant<SceneFormat, std::filesystem::path>& kind, const rp::LoadContext& context) {
    const std::filesystem::path& path = context.path().path();
    const auto* format = std::get_if<SceneFormat>(&kind);
    // Other formats, and files whose extension is unknown, keep their path inside the source.
    if (format == nullptr || (*format != SceneFormat::Tsd && *format != SceneFormat::TsdMsgpack)) return path;
    // A source that has no local place for the file falls back to the path inside the source.
    return context.asset_server().get_source(context.path().source())->local_path(path).value_or(path);
}

}  // namespace

// An extension that is not recognised is no error here: the path is returned in place of a format,
// and the reader gets it as the kind.
std::variant<SceneFormat, std::filesystem::path> scene_kind(const rp::AssetPath& path) {
    if (const std::optional<SceneFormat> format = rararerud::loader::format_of_extension(path.extension())) return *format;
    return path.path();
}

// The path is always read from the scene's own source. A failure reaches the caller through the
// future, as a LoadError.
std::future<Bytes> ContextLoader::try_load_async(const std::filesystem::path& path) const {
    return settled<Bytes>([&] {
        try {
            return load_context_->read_asset_bytes(rp::AssetPath(path).with_source(load_context_->path().source()));
        } catch (const std::exception& e) {
            throw path_error(path, e, "ContextLoader failed to read buffer");
        }
    });
}

// False can also mean that the source is missing or that the check itself failed; both are logged.
// Other exceptions come out of the future.
std::future<bool> ContextLoader::exists(const std::filesystem::path& path) const {
    return settled<bool>([&] {
        std::shared_ptr<rp::AssetReader> source;
        try {
            source = asset_server_.get_source(load_context_->path().source());
        } catch (const rp::MissingAssetSource& e) {
            vorrik_log::error(kLogTarget, "ContextLoader could not find the asset source for {}: {}",
                              load_context_->path().to_string(), e.what());
            return false;
        }
        try {
            return source->exists(path);
        } catch (const rp::AssetReaderError& e) {
            vorrik_log::error(kLogTarget, "ContextLoader failed to check whether {} exists: {:?}",
                              vorrik_utils::path::display(path), std::string_view(e.what()));
            return false;
        }
    });
}

tarquen_scene_descriptor::World TsdWorldLoader::load(rp::Reader& reader, rp::LoadContext& context) const {
    const std::filesystem::path path = context.path().path();
    vorrik_log::info(kLogTarget, "Loading TSD from: {}", context.path().to_string());
    // The check for a regular file throws inside the try block, so it is reported with the same
    // path and wrapping as a failed read.
    Bytes bytes;
    try {
        // A fifo or a device might never end.
        if (!reader.is_regular_file()) throw std::invalid_argument("not a regular file");
        bytes = reader.read_to_end();
    } catch (const std::exception& e) {
        throw path_error(path, e, "TsdWorldLoader failed to read buffer");
    }
    // The bytes and this loader are locals that last until the end of the function, and so through
    // the whole try_load call below.
    const ContextLoader source(context, context.asset_server());
    const std::variant<SceneFormat, std::filesystem::path> kind = scene_kind(context.path());
    tarquen_scene_descriptor::World world =
        rararerud::loader::AsyncTsdLoaderFromBuf{tsd_reader_path(kind, context), kind, bytes, source}.try_load();
    vorrik_log::debug(kLogTarget, "TsdWorldLoader loaded {} as: {:?}", vorrik_utils::path::display(path), world.name);
    return world;
}

}  // namespace zirivirid::io::tsd
