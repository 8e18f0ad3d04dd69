#pragma once

// One USD file to one validated scene-descriptor world.

#include "tarquen_scene_descriptor/world.hpp"
#include "tarquen_usd_scene/diagnostic.hpp"
#include "usd2tsd/diagnostic.hpp"
#include "usd2tsd/graph.hpp"
#include "usd2tsd/source.hpp"

#include <filesystem>
#include <vector>

namespace usd2tsd::convert {

struct CompiledUsd {
    tarquen_scene_descriptor::World world;
    std::vector<tarquen_usd_scene::UsdDiagnostic> composition_diagnostics;
    diagnostic::ConverterDiagnostics diagnostics;
};

/// Opens the stage at `path` and converts it; throws on failure.
CompiledUsd compile_file(const std::filesystem::path& path);
/// The conversion proper, from step 2 on; `path` is kept as the world's
/// source path exactly as given.
CompiledUsd convert(const UsdSceneSource& source, const std::filesystem::path& path);
graph::PendingSchemas collect_pending_schemas(const UsdSceneSource& stage, std::string_view path,
                                              diagnostic::ConverterDiagnostics& diagnostics);

}  // namespace usd2tsd::convert
