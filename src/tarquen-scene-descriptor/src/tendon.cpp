/*
 * Applies a name change to tendons and to the joint names in their nodes, which must change along
 * with the joints or the tendons would point at names that no longer exist.
 */
#include "tarquen_scene_descriptor/tendon.hpp"

namespace tarquen_scene_descriptor::tendon {

void modify_name_with_kind(JointTendon& tendon, tools::name::NameKind kind, std::string_view text) {
    modify_name_with_kind(tendon.name, kind, text);
    for (JointTendonNode& node : tendon.joints) modify_name_with_kind(node.joint_name, kind, text);
}

void modify_name_with_kind(TendonSet& set, tools::name::NameKind kind, std::string_view text) {
    modify_name_with_kind(set.joint_tendons, kind, text);
}

}  // namespace tarquen_scene_descriptor::tendon
