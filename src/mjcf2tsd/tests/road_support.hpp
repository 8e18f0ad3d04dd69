#pragma once

// MJCF text through the whole road: compiled to a world, then by the front
// end's compile (every shipped plug-in, assets loaded from the fixture
// folder) to a model that steps.

#include "support.hpp"
#include "test_support/world_scene.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace mjcf2tsd::testing {

inline const std::filesystem::path kFixtures = MJCF_FIXTURES;

/// `xml` as if read from a file in the fixture folder.
tsd::World compile_in_fixtures(std::string_view xml);

rararerud_hl::testing::CompiledWorld simulate(std::string_view xml);

void set_ctrls(rararerud_hl::testing::CompiledWorld& w, const std::vector<float>& ctrls);

}  // namespace mjcf2tsd::testing
