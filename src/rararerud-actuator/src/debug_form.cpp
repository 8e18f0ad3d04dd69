/*
 * Formats actuator targets and kinds as text for messages. Both entry points visit a descriptor
 * variant and put the alternative's name before its values, using shared helpers for float lists
 * and optional ranges. Two name tables are indexed by position, so they depend on the order of the
 * descriptor's declarations.
 */
#include "debug_form.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <variant>

namespace rararerud_actuator::debug_form {

namespace tsd = tarquen_scene_descriptor::actuator;
namespace format = vorrik_utils::format;

namespace {

std::string floats(const std::vector<float>& values) {
    return format::list(values, [](float v) { return format::debug_f32(v); });
}

std::string range(const std::optional<tarquen_scene_descriptor::physics::Range>& r) {
    return format::optional(r, [](const auto& v) {
        // Doubled braces are fmt's escape for a literal brace.
        return fmt::format("Range {{ lower: {}, upper: {} }}", format::debug_f32(v.lower), format::debug_f32(v.upper));
    });
}

// Indexed by the numeric value of DynType, so the entries must follow the enumerator order,
// counted from zero.
constexpr const char* kDynTypes[] = {"None_", "Integrator", "Filter", "FilterExact"};

}  // namespace

std::string target(const tsd::ActuatorTarget& target) {
    // Must list the names in the order of the variant's alternatives. A tendon target has index 2
    // and prints as Tendon followed by its quoted name.
    constexpr const char* kNames[] = {"FloatingBase", "Joint", "Tendon", "Link"};
    const std::string& name = std::visit([](const auto& t) -> const std::string& { return t.value; }, target.value);
    return fmt::format("{}({})", kNames[target.value.index()], format::quoted(name));
}

std::string kind(const tsd::ActuatorType& kind) {
    // Picks the branch by type at compile time, so each one may use fields that the other kinds
    // lack.
    return std::visit(
        [](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, tsd::ActuatorType::Motor>) {
                return "Motor";
            } else if constexpr (std::is_same_v<K, tsd::ActuatorType::Velocity>) {
                return fmt::format("Velocity({})", format::debug_f32(k.value));
            } else if constexpr (std::is_same_v<K, tsd::ActuatorType::Adhesion>) {
                return fmt::format("Adhesion({})", format::debug_f32(k.value));
            } else if constexpr (std::is_same_v<K, tsd::ActuatorType::Position>) {
                const auto& p = k.value;
                return fmt::format("Position(PositionParam {{ kp: {}, damping_value: {}, damping_type: {}, timeconst: {} }})",
                                   format::debug_f32(p.kp), format::debug_f32(p.damping_value),
                                   p.damping_type == tsd::DampingType::Kv ? "Kv" : "Dampratio",
                                   format::debug_f32(p.timeconst));
            } else {
                // Takes whatever the branches above leave over. A new kind added to the variant
                // would land here and needs its own branch first.
                const auto& g = k.value;
                return fmt::format(
                    "General(GeneralParam {{ dyntype: {}, actearly: {}, gain: {}, bias: {}, dynprm: {}, gainprm: {}, "
                    "biasprm: {}, actrange: {} }})",
                    kDynTypes[static_cast<int>(g.dyntype)], g.actearly, g.gain == tsd::GainType::Fixed ? "Fixed" : "Affine",
                    g.bias == tsd::BiasType::None_ ? "None_" : "Affine", floats(g.dynprm), floats(g.gainprm),
                    floats(g.biasprm), range(g.actrange));
            }
        },
        kind.value);
}

}  // namespace rararerud_actuator::debug_form
