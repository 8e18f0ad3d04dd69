/*
 * Hands TSD_SAME_RECORDS a macro that explicitly instantiates the comparison same for a record
 * type T.
 */
#include "tarquen_scene_descriptor/tools/same.hpp"

#include "tarquen_scene_descriptor/world.hpp"

namespace tarquen_scene_descriptor::tools::same {

#define TSD_SAME_HERE(T) template bool same<T>(const T&, const T&);
TSD_SAME_RECORDS(TSD_SAME_HERE)

}  // namespace tarquen_scene_descriptor::tools::same
