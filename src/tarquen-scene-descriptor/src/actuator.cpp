/*
 * Applies one name change to an actuator's own name and to the name its target holds, whichever
 * variant that is.
 */
#include "tarquen_scene_descriptor/actuator.hpp"

namespace tarquen_scene_descriptor::actuator {

void modify_name_with_kind(Actuator& actuator, tools::name::NameKind kind, std::string_view text) {
    modify_name_with_kind(actuator.name, kind, text);
    std::visit([&](auto& target) { modify_name_with_kind(target.value, kind, text); }, actuator.target.value);
}

}  // namespace tarquen_scene_descriptor::actuator
