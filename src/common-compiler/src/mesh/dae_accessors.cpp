/*
 * Refuses a COLLADA document in which an accessor would read past the end of its value array. A
 * first pass maps array ids to their declared counts, and a second compares the reach of each
 * accessor with that map. The counts can stand for the real lengths because the list check, which
 * runs earlier, refuses arrays holding fewer values than they declare.
 */
#include "dae_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace common_compiler::mesh {

// The map's keys are views into the document's own strings, so the document must stay unchanged
// while this runs.
void check_dae_accessors(const pugi::xml_document& document, const std::string& quoted_path) {
    // Of arrays sharing an id, the shortest bounds what an accessor may read.
    std::unordered_map<std::string_view, std::uint64_t> array_values;
    for (const pugi::xpath_node& found : document.select_nodes("//*[@id]")) {
        const pugi::xml_node array = found.node();
        if (!std::string_view(array.name()).ends_with("_array")) continue;
        const std::uint64_t values = array.attribute("count").as_ullong();
        const auto [entry, added] = array_values.emplace(array.attribute("id").value(), values);
        if (!added) entry->second = std::min(entry->second, values);
    }
    // The COLLADA reader reads an accessor's elements from its array at
    // offset + index × stride without looking at the array's length.
    for (const pugi::xpath_node& found : document.select_nodes("//accessor")) {
        const pugi::xml_node accessor = found.node();
        const std::string_view reference = accessor.attribute("source").value();
        // A reference without a leading "#" is treated like an unknown id and skipped here.
        const auto array = reference.starts_with('#') ? array_values.find(reference.substr(1)) : array_values.end();
        if (array == array_values.end()) continue;  // the reference check refuses it
        const std::uint64_t offset = accessor.attribute("offset").as_ullong();
        const std::uint64_t count = accessor.attribute("count").as_ullong();
        // An absent stride counts as 1, an absent offset or count as 0.
        const std::uint64_t stride = accessor.attribute("stride").as_ullong(1);
        // Computed in 128 bits because the product of two 64-bit values could wrap and look small.
        // Count 4 with stride 3 and offset 0 ends at 12, which an array of 12 allows; offset 1
        // ends at 13 and is refused.
        const unsigned __int128 end = static_cast<unsigned __int128>(count) * stride + offset;
        if (end <= array->second) continue;
        // Clamped to 64 bits for the message only; the comparison above used the full value.
        const std::uint64_t shown = static_cast<std::uint64_t>(std::min<unsigned __int128>(end, std::numeric_limits<std::uint64_t>::max()));
        throw LoadError::parse(fmt::format("{}: <accessor> at byte {} of `{}` reads {} values (offset {} + count {} × stride {}), past the {} of its array",
                                           quoted_path, accessor.offset_debug(), reference, shown, offset, count, stride, array->second));
    }
}

}  // namespace common_compiler::mesh
