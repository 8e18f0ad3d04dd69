/*
 * Formats collision masks and checks that a geometry's inertial settings agree with its mass.
 */
#include "tarquen_scene_descriptor/multibody/geom.hpp"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace tarquen_scene_descriptor::multibody::geom {

// Both masks are padded to 32 binary digits, so mask 5 ends in 101 after 29 zeros and the bits
// line up.
std::string display(const CollisionMask& mask) {
    return fmt::format("group: {:032b}, \n collide_with: {:032b}", mask.collide_group, mask.collide_with);
}

std::optional<std::string> Geometry::validate_inertial() const {
    // A missing mass passes, as does any nonzero one; just an explicit zero conflicts with other
    // inertial parts.
    if (!inertial.mass || *inertial.mass != 0.0f) return std::nullopt;
    std::vector<std::string_view> authored;
    if (inertial.pos) authored.push_back("pos");
    if (inertial.orientation) authored.push_back("orientation");
    if (inertial.diag_inertia) authored.push_back("diag_inertia");
    // Zero mass on its own is valid.
    if (authored.empty()) return std::nullopt;
    return fmt::format("zero mass cannot be combined with authored inertial component(s): {}",
                       fmt::join(authored, ", "));
}

}  // namespace tarquen_scene_descriptor::multibody::geom
