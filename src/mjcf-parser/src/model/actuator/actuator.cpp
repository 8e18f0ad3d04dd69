#include "mjcf/model/actuator/actuator.hpp"

#include "mjcf/error.hpp"
#include "mjcf/model/default_.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace mjcf {
namespace {

// The given values, then the defaults from the given count on.
template <std::size_t N>
std::vector<float> padded(const std::optional<FloatList>& given, const std::array<float, N>& defaults) {
    if (!given) return {defaults.begin(), defaults.end()};
    std::vector<float> values(given->begin(), given->end());
    for (std::size_t i = values.size(); i < N; ++i) values.push_back(defaults[i]);
    return values;
}

std::string shown_name(const std::optional<std::string>& name) {
    return vorrik_utils::format::optional(name, vorrik_utils::format::quoted);
}

template <class A>
void check_gear(const A& element) {
    if (element.gear && element.gear->size() > 6)
        throw ParseError::invalid_model(
            fmt::format("Actuator {}'s gear has too much data {}", shown_name(element.name), element.info));
}

// The shortcut kinds are forms of the general actuator: what they share
// with it and their own kind's default leaves unset comes from the class's
// `<general>` default.
template <class A>
void apply_general_default(A& element, const DefaultMap& defaults) {
    const DefaultClass* found = defaults.get_or_default(element.class_);
    if (found == nullptr || !found->general) return;
    const General& general = *found->general;
    auto fill = [](auto& own, const auto& shared) {
        if (!own) own = shared;
    };
    fill(element.group, general.group);
    fill(element.ctrllimited, general.ctrllimited);
    fill(element.forcelimited, general.forcelimited);
    fill(element.ctrlrange, general.ctrlrange);
    fill(element.forcerange, general.forcerange);
    fill(element.gear, general.gear);
}

}  // namespace

std::vector<float> General::gear_or_default() const {
    return padded<6>(gear, {1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
}

std::vector<float> General::dynprm_or_default() const {
    std::array<float, 11> defaults{};
    defaults[0] = 1.0F;
    return padded<11>(dynprm, defaults);
}

void Position::validate() const {
    check_gear(*this);
    if (ctrlrange && inheritrange)
        throw ParseError::invalid_model(
            fmt::format("Actuator {} has both ctrlrange and inheritrange {}", shown_name(name), info));
    if (kv && dampratio)
        throw ParseError::invalid_model(fmt::format(
            "Actuator {} has both kv and dampratio, which are mutually exclusive {}", shown_name(name), info));
}

void ActuatorType::apply_default(const DefaultMap& defaults) {
    std::visit(
        [&](auto& element) {
            apply_class_default(element, defaults, std::nullopt);
            if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(element)>, General>)
                apply_general_default(element, defaults);
        },
        static_cast<ActuatorKinds&>(*this));
}

void ActuatorType::validate() const {
    std::visit(
        [](const auto& element) {
            using E = std::remove_cvref_t<decltype(element)>;
            if constexpr (std::is_same_v<E, Position>) {
                element.validate();
            } else {
                check_gear(element);
                if constexpr (std::is_same_v<E, Adhesion>) {
                    if (!element.body)
                        throw ParseError::invalid_model(fmt::format("Adhesion Actuator {} should have target body name {}",
                                                                    shown_name(element.name), element.info));
                }
            }
        },
        static_cast<const ActuatorKinds&>(*this));
}

const std::optional<std::string>& ActuatorType::name() const {
    return std::visit([](const auto& element) -> const std::optional<std::string>& { return element.name; },
                      static_cast<const ActuatorKinds&>(*this));
}

const std::string& ActuatorType::info() const {
    return std::visit([](const auto& element) -> const std::string& { return element.info; },
                      static_cast<const ActuatorKinds&>(*this));
}

}  // namespace mjcf
