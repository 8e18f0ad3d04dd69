#pragma once

#include "test_support/usd/memory_stage.hpp"
#include "tarquen_usd_scene/stage.hpp"

namespace tarquen_usd_scene::testing {

/// A `UsdStage` of files held in memory under "/mem/", opened at "/mem/{root}".
inline UsdStage usd_stage_in_memory(const std::map<std::string, std::string>& files, const std::string& root) {
    return UsdStage::from_reader("/mem/" + root, usd_reader::testing::open_in_memory(files, root));
}

/// A stage of one layer "/mem/stage.usda" with the given text after the header.
inline UsdStage usd_stage_of(const std::string& body) {
    return usd_stage_in_memory({{"stage.usda", "#usda 1.0\n" + body}}, "stage.usda");
}

}  // namespace tarquen_usd_scene::testing
