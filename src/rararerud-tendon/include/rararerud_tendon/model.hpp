#pragma once

// Tendon names, through which actuators and sensors find a tendon.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rararerud_tendon::model {

/// A tendon as the scene named it, with its index in `TendonModel`.
struct ApparentTendon {
    std::optional<std::string> name;
    std::uint64_t index = 0;
};

/// A model component: every tendon in scene order, and the named ones by name.
struct ApparentTendonModel {
    std::vector<ApparentTendon> tendons;
    /// A repeated name maps to the later tendon.
    std::unordered_map<std::string, std::uint64_t> name_to_index;
};

}  // namespace rararerud_tendon::model
