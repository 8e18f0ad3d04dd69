/*
 * Makes a name unique within a file and records it in `used`. A free candidate is kept as it is;
 * generated names also avoid explicit_names, even those not used yet.
 */
#include "common_compiler/mesh/reader.hpp"

#include <fmt/format.h>

namespace common_compiler {

std::string unique_in_file_path(const std::string& candidate, std::string_view kind, std::size_t index,
                                std::set<std::string>& used, const std::set<std::string>& explicit_names) {
    std::string base;
    if (!candidate.empty()) {
        if (used.insert(candidate).second) return candidate;
        base = candidate;
    } else {
        base = fmt::format("{}_{}", kind, index);
        if (!explicit_names.contains(base) && used.insert(base).second) return base;
    }
    // With "cube" taken and index 0, this tries "cube_0", then "cube_1".
    for (std::size_t k = index;; ++k) {
        std::string name = fmt::format("{}_{}", base, k);
        if (explicit_names.contains(name)) continue;
        if (used.insert(name).second) return name;
    }
}

}  // namespace common_compiler
