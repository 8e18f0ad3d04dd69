/*
 * Carries a name change through equality constraints, covering both their own names and the names
 * of what they join. The overload for the set hands its connects, welds and joints on with the
 * same kind and text, and welds and connects share one helper for their ends.
 */
#include "tarquen_scene_descriptor/constraint.hpp"

namespace tarquen_scene_descriptor::constraint {

using tools::name::NameKind;

namespace {

/// The two ends of a weld or connect: links or sites.
template <class Anchoring>
void rename_ends(Anchoring& anchoring, NameKind kind, std::string_view text) {
    std::visit(
        [&](auto& ends) {
            // Chosen at compile time for each variant, so the branch naming absent members is
            // never instantiated. A variant without `link_a` must therefore have `site_a` and
            // `site_b`.
            if constexpr (requires { ends.link_a; }) {
                modify_name_with_kind(ends.link_a, kind, text);
                modify_name_with_kind(ends.link_b, kind, text);
            } else {
                modify_name_with_kind(ends.site_a, kind, text);
                modify_name_with_kind(ends.site_b, kind, text);
            }
        },
        anchoring.value);
}

}  // namespace

void modify_name_with_kind(EqualityWeld& weld, NameKind kind, std::string_view text) {
    modify_name_with_kind(weld.name, kind, text);
    rename_ends(weld.weld_type, kind, text);
}

void modify_name_with_kind(EqualityConnect& connect, NameKind kind, std::string_view text) {
    modify_name_with_kind(connect.name, kind, text);
    rename_ends(connect.connect_type, kind, text);
}

void modify_name_with_kind(EqualityJoint& joint, NameKind kind, std::string_view text) {
    modify_name_with_kind(joint.name, kind, text);
    // A joint constraint names its two joints directly, with no variant to visit.
    modify_name_with_kind(joint.joint_a, kind, text);
    modify_name_with_kind(joint.joint_b, kind, text);
}

void modify_name_with_kind(EqualityConstraintSet& set, NameKind kind, std::string_view text) {
    modify_name_with_kind(set.connects, kind, text);
    modify_name_with_kind(set.welds, kind, text);
    modify_name_with_kind(set.joints, kind, text);
}

}  // namespace tarquen_scene_descriptor::constraint
