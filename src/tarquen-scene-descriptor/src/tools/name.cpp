/*
 * Hands TSD_RENAMED_RECORDS a macro that explicitly instantiates modify_name_with_kind for a
 * record type T.
 */
#include "tarquen_scene_descriptor/tools/name.hpp"

namespace tarquen_scene_descriptor::tools::name {

#define TSD_RENAMED_HERE(T) template void modify_name_with_kind<T>(T&, NameKind, std::string_view, bool);
TSD_RENAMED_RECORDS(TSD_RENAMED_HERE)

}  // namespace tarquen_scene_descriptor::tools::name
