/*
 * Lists the path of each prim, in the order the stage holds them.
 */
#include "usd2tsd/source.hpp"

namespace usd2tsd {

std::vector<std::string> StageSceneSource::prim_paths() const {
    std::vector<std::string> paths;
    paths.reserve(stage_.prims().size());
    for (const auto& prim : stage_.prims()) paths.push_back(prim.path());
    return paths;
}

}  // namespace usd2tsd
