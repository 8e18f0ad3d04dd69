#pragma once

// The shading questions of the stage: attribute connections, the inputs and
// outputs of shading prims, collections and their membership, and the
// material bound to a prim for a purpose.

#include "usd_reader/stage.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace usd_reader {

/// The connection target paths of an attribute, composed.
std::vector<std::string> attribute_connections(const Stage& stage, std::string_view attribute);

/// The names of a shading prim's "inputs:" and "outputs:" properties, the
/// prefix removed, in property order.
std::vector<std::string> shading_input_names(const Stage& stage, std::string_view prim);
std::vector<std::string> shading_output_names(const Stage& stage, std::string_view prim);

/// Deepest nesting of collections that include collections.
inline constexpr std::size_t max_collection_nesting = 64;

/// Which paths a collection holds: the most specific included or excluded
/// path above a path decides, as the expansion rule allows.
struct CollectionMembership {
    std::string expansion_rule = "expandPrims";  // or "explicitOnly", "expandPrimsAndProperties"
    std::map<std::string, bool, std::less<>> paths;  // included (true) or excluded (false)

    bool includes(std::string_view path) const;
};

/// Whether `path` ("/Prim.collection:name") names a collection of its prim.
bool is_collection_path(const Stage& stage, std::string_view path);

/// The membership of a collection, nested collections merged and cycles
/// skipped; throws `ReaderError` for a membership expression.
CollectionMembership collection_membership(const Stage& stage, std::string_view collection_path);

/// Collection path → its membership, or none when the path names no
/// collection; shared by the resolutions of one prim.
using MembershipCache = std::map<std::string, std::optional<CollectionMembership>, std::less<>>;

enum class BindingStrength { WeakerThanDescendants, StrongerThanDescendants };

/// `bindMaterialAs` of a binding relationship, token or string.
BindingStrength composed_binding_strength(const Stage& stage, std::string_view relationship);

/// The material bound to `prim` for `purpose` (empty for all purposes),
/// walking `ancestors` (the prim, then its parents up to the root prim):
/// the nearest binding wins unless an ancestor binds stronger than its
/// descendants; collection bindings count when their collection includes
/// the prim.
std::optional<std::string> bound_material_for_purpose(const Stage& stage, std::string_view prim,
                                                      const std::vector<std::string>& ancestors,
                                                      std::string_view purpose, MembershipCache& cache);

/// The prim's path, then each parent up to the root prim.
std::vector<std::string> prim_and_ancestors(std::string_view prim);

/// The computed bound material: the walk for `purpose`, then, for a named
/// purpose that finds nothing, the walk for all purposes.
std::optional<std::string> computed_bound_material(const Stage& stage, std::string_view prim, std::string_view purpose);

}  // namespace usd_reader
