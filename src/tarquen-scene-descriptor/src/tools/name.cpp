#include "tarquen_scene_descriptor/tools/name.hpp"

namespace tarquen_scene_descriptor::tools::name {

void modify_name_with_kind(std::string& name, NameKind kind, std::string_view text) {
    if (kind == NameKind::Prefix) {
        name.insert(0, text);
    } else {
        name.append(text);
    }
}

void modify_name_with_kind(std::optional<std::string>& name, NameKind kind, std::string_view text) {
    if (name) modify_name_with_kind(*name, kind, text);
}

}  // namespace tarquen_scene_descriptor::tools::name
