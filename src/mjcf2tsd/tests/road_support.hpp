#pragma once

// MJCF text through the whole road: compiled to a world, then by the front
// end's compile (every shipped plug-in, assets loaded from the fixture
// folder) to a model that steps.

#include "support.hpp"
#include "support/world_scene.hpp"

#include <rararerud/compiler.hpp>
#include <rararerud/asset/loader.hpp>
#include <rararerud_actuator/ext.hpp>

#include <filesystem>
#include <string_view>

namespace mjcf2tsd::testing {

inline const std::filesystem::path kFixtures = MJCF2TSD_FIXTURES;

/// `xml` as if read from a file in the fixture folder.
inline tsd::World compile_in_fixtures(std::string_view xml) {
    common_compiler::MockAsyncLoader loader;
    return compile_from_buf(xml, kFixtures / "model.xml", loader);
}

inline rararerud_hl::testing::CompiledWorld simulate(std::string_view xml) {
    return rararerud_hl::testing::CompiledWorld(
        rararerud::compiler::compile_tsd(compile_in_fixtures(xml), rararerud::asset::Loader{kFixtures}));
}

inline void set_ctrls(rararerud_hl::testing::CompiledWorld& w, const std::vector<float>& ctrls) {
    rararerud_actuator::ext::set_actuator_ctrls(w.world.state, ctrls, 0);
}

}  // namespace mjcf2tsd::testing
