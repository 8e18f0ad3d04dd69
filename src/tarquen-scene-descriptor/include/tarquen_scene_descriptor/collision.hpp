#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::collision {

/// Pairs of links whose geometries are never tested against each other.
struct CollisionIgnores {
    std::vector<std::array<std::string, 2>> link_pairs;

    friend bool operator==(const CollisionIgnores&, const CollisionIgnores&) = default;
};
VORRIK_FIELDS(CollisionIgnores, link_pairs)
constexpr RecordForm tsd_record_form(const CollisionIgnores*) { return {.name = "CollisionIgnores"}; }

}  // namespace tarquen_scene_descriptor::collision
