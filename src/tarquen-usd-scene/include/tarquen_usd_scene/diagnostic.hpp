#pragma once

#include <string>

namespace tarquen_usd_scene {

/// One composition error of a stage.
struct UsdDiagnostic {
    std::string code;     // the error kind's name ("UnresolvedSublayer")
    std::string message;  // its display text
    std::string detail;   // its debug text, every field
};

}  // namespace tarquen_usd_scene
