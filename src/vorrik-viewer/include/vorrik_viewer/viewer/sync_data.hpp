#pragma once

// The caller's simulation state, written into the simulation once the
// viewer's first scene exists.

#include <rararerud_core/data/instance_state.hpp>

#include <variant>
#include <vector>

namespace vorrik_viewer::viewer::sync_data {

struct ManagedViewerSyncData {
    /// Element i is meant for simulation instance i.
    struct WorldData {
        std::vector<rararerud_core::data::InstanceState> states;
    };
    std::variant<WorldData> data;
};

}  // namespace vorrik_viewer::viewer::sync_data
