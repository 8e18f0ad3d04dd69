/*
 * Checks both sides of a camera's resolution as texture sizes and reports the first failure,
 * `resolution_x` before `resolution_y`.
 */
#include "tarquen_scene_descriptor/camera.hpp"

#include "tarquen_scene_descriptor/visual/texture_size.hpp"

namespace tarquen_scene_descriptor::visual {

std::optional<std::string> tsd_read_check(const Camera& camera) {
    if (auto failure = check_texture_size("Camera `resolution_x`", camera.resolution_x)) {
        return failure;
    }
    return check_texture_size("Camera `resolution_y`", camera.resolution_y);
}

}  // namespace tarquen_scene_descriptor::visual
