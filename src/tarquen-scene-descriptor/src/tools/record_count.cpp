/*
 * Counts the records inside a world by recursing through its types, with the branch for each type
 * chosen at compile time. A described struct counts as one plus whatever its members hold, while
 * containers and wrappers only pass on the count of their contents.
 */
#include "tarquen_scene_descriptor/tools/record_count.hpp"

#include "tarquen_scene_descriptor/world.hpp"
#include "vorrik_utils/fields.hpp"
#include "vorrik_utils/type_traits.hpp"

#include <filesystem>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tarquen_scene_descriptor::tools {
namespace {

// A sequence whose items may hold records: not text, not a path (whose
// items are paths again), not numbers.
template <class T>
concept RecordRange = std::ranges::range<const T> && !std::is_convertible_v<T, std::string_view> &&
                      !std::is_same_v<T, std::filesystem::path> &&
                      !std::is_arithmetic_v<std::ranges::range_value_t<const T>>;

// The order of the branches matters: a described type is counted before its shape is looked at,
// and a map is caught before the general range so that only its values are walked, not its key and
// value pairs.
template <class T>
std::uint64_t records_in(const T& value) {
    if constexpr (vorrik_utils::fields::Described<T>) {
        // Starts at one for the record itself: a record holding a vector of two records without
        // nested ones gives 1 + 2 = 3.
        std::uint64_t count = 1;
        vorrik_utils::fields::visit_fields(value, [&](auto, const auto& member) { count += records_in(member); });
        return count;
    } else if constexpr (requires { value.value.index(); }) {
        return records_in(value.value);
    } else if constexpr (vorrik_utils::is_optional<T>::value) {
        return value ? records_in(*value) : 0;
    } else if constexpr (vorrik_utils::is_variant<T>::value) {
        return std::visit([](const auto& held) { return records_in(held); }, value);
    } else if constexpr (vorrik_utils::is_map<T>::value) {
        std::uint64_t count = 0;
        for (const auto& [key, item] : value) count += records_in(item);
        return count;
    } else if constexpr (RecordRange<T>) {
        std::uint64_t count = 0;
        for (const auto& item : value) count += records_in(item);
        return count;
    } else {
        return 0;
    }
}

}  // namespace

std::uint64_t record_count(const World& world) { return records_in(world); }

}  // namespace tarquen_scene_descriptor::tools
