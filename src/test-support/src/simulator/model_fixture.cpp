/*
 * Turns scene text into worlds, and worlds into models, for tests. Both text formats share one
 * helper that differs only in the format it is given, and compile resolves assets through a loader
 * made from base_dir.
 */
#include "test_support/simulator/model_fixture.hpp"

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace zirivirid::testing {

rararerud_core::model::Model compile(tarquen_scene_descriptor::World world, std::filesystem::path base_dir) {
    return rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{std::move(base_dir)});
}

namespace {

tarquen_scene_descriptor::World scene(std::string_view text, rararerud::loader::SceneFormat format) {
    // The span views the caller's characters without copying them, so the text must stay alive
    // until loading returns.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, format}.try_load();
}

}  // namespace

tarquen_scene_descriptor::World urdf_scene(std::string_view urdf) { return scene(urdf, rararerud::loader::SceneFormat::Urdf); }

tarquen_scene_descriptor::World mjcf_scene(std::string_view mjcf) { return scene(mjcf, rararerud::loader::SceneFormat::Mjcf); }

}  // namespace zirivirid::testing
