#include "tarquen_scene_descriptor/tools/name.hpp"

namespace tarquen_scene_descriptor::tools::name {

template void modify_name_with_kind<World>(World&, NameKind, std::string_view, bool);

}  // namespace tarquen_scene_descriptor::tools::name
