/*
 * Gives the blocking entry points that load a scene from a buffer, a file or an MJCF string. The
 * loaders that yield a World forward to the asynchronous ones in read.cpp with one shared source,
 * and the loaders that yield a Model chain such a step into SceneLoaderFromTsd, which checks the
 * numbers and compiles. The try_load methods are for rvalues and move their path out, so each
 * loader object serves one load.
 */
#include "rararerud/asset/loader.hpp"
#include "rararerud/compiler.hpp"
#include "rararerud/loader.hpp"

#include <common_compiler/error.hpp>
#include <tarquen_scene_descriptor/multibody/finite_values.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

namespace rararerud::loader {

namespace {

const common_compiler::MockAsyncLoader kFileSystem;

}  // namespace

tarquen_scene_descriptor::World TsdLoaderFromBuf::try_load() && {
    return AsyncTsdLoaderFromBuf{std::move(path), format, buf, kFileSystem}.try_load();
}

tarquen_scene_descriptor::World TsdLoaderFromFile::try_load() && {
    return AsyncTsdLoaderFromFile{std::move(path), kFileSystem}.try_load();
}

tarquen_scene_descriptor::World TsdLoaderFromMsgpack::try_load() && {
    return AsyncTsdLoaderFromBuf{std::move(path), SceneFormat::TsdMsgpack, buf, kFileSystem}.try_load();
}

rararerud_core::model::Model SceneLoaderFromTsd::try_load() && {
    // A world made in Python passed no reader: its numbers are checked here.
    if (auto failure = tarquen_scene_descriptor::multibody::find_non_finite(world.hierarchy)) {
        throw common_compiler::LoadError::compile(*failure);
    }
    std::filesystem::path base_dir;
    if (world.source_path) {
        // Relative assets are looked up from the scene's folder: "/models/robot.xml" gives
        // "/models", and "robot.xml" gives an empty path. Without a source path base_dir stays
        // empty as well.
        base_dir = world.source_path->parent_path();
        // A bare file name lies in the working directory; an empty path or a
        // root has no parent at all.
        if (world.source_path->empty() || *world.source_path == world.source_path->root_path()) {
            throw common_compiler::LoadError::compile(
                fmt::format("Path has no parent: {}", vorrik_utils::path::display(*world.source_path)));
        }
    }
    return compiler::compile_tsd(std::move(world), asset::Loader{std::move(base_dir)});
}

rararerud_core::model::Model SceneLoaderFromBuf::try_load() && {
    return SceneLoaderFromTsd{TsdLoaderFromBuf{std::move(path), buf, format}.try_load()}.try_load();
}

rararerud_core::model::Model SceneLoaderFromFile::try_load() && {
    return SceneLoaderFromTsd{TsdLoaderFromFile{std::move(path)}.try_load()}.try_load();
}

rararerud_core::model::Model load_mjcf_str(std::string_view xml, std::optional<std::filesystem::path> path) {
    // This is a view of the caller's text, not a copy; the load finishes before this function
    // returns, so the view stays valid throughout.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
    return SceneLoaderFromBuf{std::move(path), bytes, SceneFormat::Mjcf}.try_load();
}

}  // namespace rararerud::loader
