/*
 * Answers shading questions on a composed stage: connections, input and output names, collection
 * membership and the material bound to a prim. computed_bound_material lists the prim and its
 * ancestors, nearest first, and bound_material_for_purpose looks for a binding on each.
 * Collections met there are flattened by merge_collection into a map from path to included or
 * excluded, which CollectionMembership::includes then searches. One MembershipCache serves both
 * purpose passes of a lookup, so a collection is flattened once per lookup.
 */
#include "usd_reader/shading.hpp"

#include "usd_reader/error.hpp"
#include "usd_reader/path.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace usd_reader {
namespace {

constexpr std::string_view collection_marker = ".collection:";

// A property named exactly like the prefix is left out, since nothing would remain of its name.
std::vector<std::string> names_with_prefix(const Stage& stage, std::string_view prim, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& name : stage.property_names(prim))
        if (name.starts_with(prefix) && name.size() > prefix.size()) out.push_back(name.substr(prefix.size()));
    return out;
}

// Adds one collection's includes and excludes to `out`, recursing into included collections.
// `chain` holds the collections open on the current route, for the depth limit and the cycle
// check, and not everything visited so far.
void merge_collection(const Stage& stage, std::string_view collection_path, std::vector<std::string>& chain,
                      CollectionMembership& out, bool top) {
    if (chain.size() >= max_collection_nesting)
        throw ReaderError(fmt::format("USD collections nested deeper than {} levels: {}", max_collection_nesting, collection_path));
    const std::string base(collection_path);
    // The property alone is no error: attribute_value gives nothing for an expression that is
    // unset or blocked, and such a collection is still merged.
    if (const auto* expression = stage.property(base + ":membershipExpression");
        expression && stage.attribute_value(base + ":membershipExpression"))
        throw ReaderError(fmt::format("USD collection membership expressions are not supported: {}", collection_path));
    chain.push_back(base);
    // The expansion rule and includeRoot are taken from the collection that was asked for. Nested
    // collections contribute their paths alone.
    if (top) {
        if (const auto rule = token_or_string(stage.attribute_value(base + ":expansionRule"));
            rule == "explicitOnly" || rule == "expandPrimsAndProperties")
            out.expansion_rule = *rule;
        const auto root = stage.attribute_value(base + ":includeRoot");
        if (root && root->kind == ValueKind::Bool && !root->ints.empty() && root->ints.front()) out.paths.emplace("/", true);
    }
    for (const auto& target : stage.targets(base + ":includes")) {
        if (target.find(collection_marker) != std::string::npos && is_collection_path(stage, target)) {
            // A collection that includes itself, directly or not, adds nothing more.
            if (std::find(chain.begin(), chain.end(), target) == chain.end()) merge_collection(stage, target, chain, out, false);
        } else {
            // emplace leaves an existing entry as it is, so a target excluded by a nested
            // collection merged earlier in this list stays excluded.
            out.paths.emplace(target, true);
        }
    }
    // Excludes come after the whole include list and overwrite, so a path that is listed in both
    // ends up excluded.
    for (const auto& target : stage.targets(base + ":excludes")) out.paths[target] = false;
    // Leaving the chain lets a sibling collection include this one again without it being mistaken
    // for a cycle.
    chain.pop_back();
}

}  // namespace

std::vector<std::string> attribute_connections(const Stage& stage, std::string_view attribute) {
    if (stage.is_relationship(attribute)) return {};
    return stage.targets(attribute);
}

std::vector<std::string> shading_input_names(const Stage& stage, std::string_view prim) {
    return names_with_prefix(stage, prim, "inputs:");
}

std::vector<std::string> shading_output_names(const Stage& stage, std::string_view prim) {
    return names_with_prefix(stage, prim, "outputs:");
}

// The nearest listed path decides: with `/A` included and `/A/B` excluded, `/A/C` is in and
// `/A/B/C` is out. Under `explicitOnly` the target itself must be listed.
bool CollectionMembership::includes(std::string_view target) const {
    if (expansion_rule == "explicitOnly") {
        const auto found = paths.find(target);
        return found != paths.end() && found->second;
    }
    const bool property = path::prim_part(target) != target;
    for (std::optional<std::string> p{std::string(target)}; p; p = path::parent(*p)) {
        const auto found = paths.find(*p);
        if (found == paths.end()) continue;
        // Prims only expand to properties under the wider rule.
        if (property && *p != target && expansion_rule != "expandPrimsAndProperties") return false;
        return found->second;
    }
    return false;
}

// Accepts a collection through its applied schema or, failing that, through a property such as
// `collection:hair:includes`. Only one name part may follow the prefix, so
// `collection:a:b:includes` counts for the collection `a:b` and not for `a`.
bool is_collection_path(const Stage& stage, std::string_view collection_path) {
    const auto marker = collection_path.find(collection_marker);
    if (marker == std::string_view::npos || marker == 0) return false;
    const auto prim = collection_path.substr(0, marker);
    const auto name = collection_path.substr(marker + collection_marker.size());
    if (name.empty() || !stage.prim(prim)) return false;
    if (stage.has_applied_schema(prim, fmt::format("CollectionAPI:{}", name))) return true;
    const auto prefix = fmt::format("collection:{}:", name);
    for (const auto& property : stage.property_names(prim))
        if (property.starts_with(prefix) && property.find(':', prefix.size()) == std::string::npos) return true;
    return false;
}

CollectionMembership collection_membership(const Stage& stage, std::string_view collection_path) {
    CollectionMembership out;
    std::vector<std::string> chain;
    merge_collection(stage, collection_path, chain, out, true);
    return out;
}

// A missing or unknown `bindMaterialAs` value counts as weaker than descendants.
BindingStrength composed_binding_strength(const Stage& stage, std::string_view relationship) {
    return token_or_string(stage.property_metadata(relationship, "bindMaterialAs")) == "strongerThanDescendants"
               ? BindingStrength::StrongerThanDescendants
               : BindingStrength::WeakerThanDescendants;
}

// Expects `ancestors` to start at the prim and move outwards. The nearest binding holds unless one
// further out is stronger than descendants: if `/A/B` binds M1 and `/A` binds M2 with that
// strength, the result for `/A/B` is M2.
std::optional<std::string> bound_material_for_purpose(const Stage& stage, std::string_view prim,
                                                      const std::vector<std::string>& ancestors,
                                                      std::string_view purpose, MembershipCache& cache) {
    constexpr std::string_view prefix = "material:binding:collection:";
    std::optional<std::string> result;
    for (const auto& ancestor : ancestors) {
        struct CollectionBinding {
            std::string collection, material;
            BindingStrength strength;
        };
        std::vector<CollectionBinding> bindings;
        for (const auto& name : stage.property_names(ancestor)) {
            if (!name.starts_with(prefix)) continue;
            const std::string_view rest = std::string_view(name).substr(prefix.size());
            const auto colon = rest.find(':');
            const bool two_parts = colon != std::string_view::npos && rest.find(':', colon + 1) == std::string_view::npos;
            // After the prefix, `preview:hair` belongs to the purpose `preview`, while plain
            // `hair` has an empty purpose and matches the all-purpose pass.
            if ((two_parts ? rest.substr(0, colon) : std::string_view()) != purpose) continue;
            const auto relationship = path::append_property(ancestor, name);
            const auto targets = stage.targets(relationship);
            // A collection binding has exactly two targets, the collection first and the material
            // second. Other counts are ignored.
            if (targets.size() == 2) bindings.push_back({targets[0], targets[1], composed_binding_strength(stage, relationship)});
        }
        std::optional<std::pair<std::string, BindingStrength>> found;
        for (const auto& binding : bindings) {
            auto cached = cache.find(binding.collection);
            if (cached == cache.end()) {
                std::optional<CollectionMembership> membership;
                // A target that is no collection is cached as an empty optional, so the check is
                // not repeated for the next ancestor.
                if (is_collection_path(stage, binding.collection)) membership = collection_membership(stage, binding.collection);
                cached = cache.emplace(binding.collection, std::move(membership)).first;
            }
            if (cached->second && cached->second->includes(prim)) {
                found.emplace(binding.material, binding.strength);
                // The first collection in property order that contains the prim settles this
                // ancestor.
                break;
            }
        }
        // A direct binding is considered only when no collection binding on the same ancestor
        // applies.
        if (!found) {
            const auto direct = path::append_property(ancestor, purpose.empty() ? std::string("material:binding")
                                                                                : fmt::format("material:binding:{}", purpose));
            const auto targets = stage.targets(direct);
            if (!targets.empty()) found.emplace(targets.front(), composed_binding_strength(stage, direct));
        }
        if (found && (!result || found->second == BindingStrength::StrongerThanDescendants)) result = found->first;
    }
    return result;
}

// Starts with the prim itself and stops short of the root: `/A/B` gives `/A/B`, then `/A`.
std::vector<std::string> prim_and_ancestors(std::string_view prim) {
    std::vector<std::string> out;
    for (std::optional<std::string> p{std::string(prim)}; p && *p != "/"; p = path::parent(*p)) out.push_back(*p);
    return out;
}

std::optional<std::string> computed_bound_material(const Stage& stage, std::string_view prim, std::string_view purpose) {
    const auto ancestors = prim_and_ancestors(prim);
    MembershipCache cache;
    auto result = bound_material_for_purpose(stage, prim, ancestors, purpose, cache);
    // The all-purpose bindings are tried only after the whole ancestor chain has given nothing for
    // the requested purpose, so a purpose binding far up beats an all-purpose one on the prim.
    if (!result && !purpose.empty()) result = bound_material_for_purpose(stage, prim, ancestors, {}, cache);
    return result;
}

}  // namespace usd_reader
