/*
 * Finds metadata, properties, variant sets and child prims by name. Prims refer to each other by
 * index into one vector; add_child fills the map that child searches, and spec_at follows a path
 * through child from index 0.
 */
#include "usd_reader/layer.hpp"

namespace usd_reader {

const Value* find_metadata(const Metadata& metadata, std::string_view key) {
    for (const auto& [name, value] : metadata)
        if (name == key) return &value;
    return nullptr;
}

const PropertySpec* PrimSpec::property(std::string_view wanted) const {
    for (const auto& p : properties)
        if (p.name == wanted) return &p;
    return nullptr;
}

const VariantSetSpec* PrimSpec::variant_set(std::string_view wanted) const {
    for (const auto& set : variant_sets)
        if (set.name == wanted) return &set;
    return nullptr;
}

std::string Layer::child_key(std::uint32_t parent, std::string_view name) {
    // The parent's bytes have a fixed length, so equal names under different parents give
    // different keys.
    std::string key(reinterpret_cast<const char*>(&parent), sizeof parent);
    key += name;
    return key;
}

bool Layer::add_child(std::uint32_t parent, PrimSpec spec) {
    const auto index = static_cast<std::uint32_t>(prims.size());
    // A duplicate name under one parent leaves the layer unchanged.
    if (!children_by_name_.emplace(child_key(parent, spec.name), index).second) return false;
    prims.push_back(std::move(spec));
    // Indexed only after push_back, which may move the prims; references to them held elsewhere
    // become invalid.
    prims[parent].children.push_back(index);
    return true;
}

std::optional<std::uint32_t> Layer::child(std::uint32_t parent, std::string_view wanted) const {
    const auto found = children_by_name_.find(child_key(parent, wanted));
    if (found == children_by_name_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> Layer::spec_at(std::string_view path) const {
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::uint32_t spec = 0;
    path.remove_prefix(1);
    // "/" skips the loop and gives 0; "/A/" finds the same prim as "/A".
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto name = path.substr(0, slash);
        const auto next = child(spec, name);
        if (!next) return std::nullopt;
        spec = *next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return spec;
}

}  // namespace usd_reader
