/*
 * Reports whether a material has a Normal or DetailNormal layer; one without layers gives false.
 */
#include "tarquen_scene_descriptor/visual/material.hpp"

#include <algorithm>

namespace tarquen_scene_descriptor::visual {

bool Material::use_normal_map() const {
    return std::ranges::any_of(layers, [](const Layer& layer) {
        return layer.role == MaterialRole::Normal || layer.role == MaterialRole::DetailNormal;
    });
}

}  // namespace tarquen_scene_descriptor::visual
