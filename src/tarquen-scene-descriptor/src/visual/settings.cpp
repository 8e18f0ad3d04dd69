/*
 * Holds both shadow sizes to the shared texture limit.
 */
#include "tarquen_scene_descriptor/visual/settings.hpp"

#include "tarquen_scene_descriptor/visual/texture_size.hpp"

namespace tarquen_scene_descriptor::visual {

std::optional<std::string> tsd_read_check(const Visual& visual) {
    // Widening to std::uint64_t selects the integer overload; a failure here leaves
    // point_shadow_size unchecked.
    if (auto failure = check_texture_size("Visual `dir_shadow_size`", std::uint64_t{visual.dir_shadow_size})) return failure;
    return check_texture_size("Visual `point_shadow_size`", std::uint64_t{visual.point_shadow_size});
}

}  // namespace tarquen_scene_descriptor::visual
