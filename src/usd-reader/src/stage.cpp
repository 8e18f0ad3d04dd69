/*
 * Gives read access to a composed stage by path. Lookups go through prim, which finds a position
 * in prims_ by way of index_, and property, which searches the owning prim's list; the other prim
 * and property queries build on these two. A property keeps a list of opinions, and value queries
 * walk it in order and take the first that answers. Unknown paths yield empty results and not
 * errors.
 */
#include "usd_reader/stage.hpp"

#include "usd_reader/path.hpp"

#include <algorithm>

namespace usd_reader {
namespace {

// Stands in for missing prims in the methods that return a reference, which would otherwise refer
// to a temporary.
const std::vector<std::string> no_names;

// The extra one skips the dot: `/A.inputs:x` splits into `/A` and `inputs:x`. A plain prim path
// gets an empty name.
std::pair<std::string_view, std::string_view> split_property(std::string_view property_path) {
    const auto prim = path::prim_part(property_path);
    if (prim.size() == property_path.size()) return {prim, {}};
    return {prim, property_path.substr(prim.size() + 1)};
}

}  // namespace

Stage::Stage(std::string root, std::shared_ptr<const Resolver> resolver)
    : root_identifier_(std::move(root)), resolver_(std::move(resolver)) {}

// The pointer refers into prims_, so it holds only as long as that vector is not changed.
const ComposedPrim* Stage::prim(std::string_view path) const {
    const auto found = index_.find(std::string(path));
    return found == index_.end() ? nullptr : &prims_[found->second];
}

// Returns null for a prim path as well as for an unknown prim or name, so the callers need a
// single check.
const ComposedProperty* Stage::property(std::string_view property_path) const {
    const auto [prim_path, name] = split_property(property_path);
    const ComposedPrim* owner = prim(prim_path);
    if (!owner || name.empty()) return nullptr;
    for (const auto& p : owner->properties)
        if (p.name == name) return &p;
    return nullptr;
}

PrimStatus Stage::status(std::string_view path) const {
    const ComposedPrim* p = prim(path);
    return p ? p->status : PrimStatus{};
}

const std::vector<std::string>& Stage::child_names(std::string_view path) const {
    const ComposedPrim* p = prim(path);
    return p ? p->children : no_names;
}

// Reads the root layer alone. root_layer_ is dereferenced directly and the constructor does not
// set it, so the root layer has to be in place before this call; stage_metadata needs the same.
std::optional<std::string> Stage::default_prim() const {
    const Value* value = find_metadata(root_layer_->metadata, "defaultPrim");
    if (!value || value->texts.empty()) return std::nullopt;
    return value->texts.front();
}

std::optional<Value> Stage::stage_metadata(std::string_view field) const {
    const Value* value = find_metadata(root_layer_->metadata, field);
    if (!value) return std::nullopt;
    return *value;
}

// The search is per field, so an opinion that lacks this field does not hide a later one that has
// it.
std::optional<Value> Stage::property_metadata(std::string_view property_path, std::string_view field) const {
    const ComposedProperty* p = property(property_path);
    if (!p) return std::nullopt;
    for (const auto& o : p->opinions)
        if (const Value* value = find_metadata(o.spec->metadata, field)) return *value;
    return std::nullopt;
}

std::optional<std::string> Stage::type_name(std::string_view path) const {
    const ComposedPrim* p = prim(path);
    return p ? p->type_name : std::nullopt;
}

const std::vector<std::string>& Stage::applied_schemas(std::string_view path) const {
    const ComposedPrim* p = prim(path);
    return p ? p->applied_schemas : no_names;
}

// Compares the full schema name, instance part included, as in `CollectionAPI:hair`.
bool Stage::has_applied_schema(std::string_view path, std::string_view schema) const {
    const auto& schemas = applied_schemas(path);
    return std::find(schemas.begin(), schemas.end(), schema) != schemas.end();
}

std::vector<std::string> Stage::property_names(std::string_view path) const {
    std::vector<std::string> names;
    if (const ComposedPrim* p = prim(path))
        for (const auto& property : p->properties) names.push_back(property.name);
    return names;
}

// Returns the default value of the first opinion that has one, with its asset paths anchored and
// resolved. Time samples are not consulted; time_samples returns those separately.
std::optional<Value> Stage::attribute_value(std::string_view property_path) const {
    const ComposedProperty* p = property(property_path);
    if (!p) return std::nullopt;
    for (const auto& o : p->opinions) {
        if (!o.spec->default_value) continue;
        // A block ends the search, so values in later opinions stay hidden and the attribute reads
        // as having none.
        if (o.spec->default_value->kind == ValueKind::ValueBlock) return std::nullopt;
        // Works on a copy, because the evaluated and resolved paths are filled in below and the
        // layer's own value must keep what was authored.
        Value value = *o.spec->default_value;
        for (auto& asset : value.assets) {
            if (asset.authored.empty()) continue;
            // The anchor is the layer that holds this opinion and not the root layer, so the same
            // relative path can mean different files in different layers.
            asset.evaluated = Resolver::create_identifier(asset.authored, o.layer->identifier);
            asset.resolved = resolver_->resolve(*asset.evaluated);
        }
        return value;
    }
    return std::nullopt;
}

// An opinion with an empty type name, as the parser leaves on relationships, is passed over.
std::optional<std::string> Stage::declared_type(std::string_view property_path) const {
    const ComposedProperty* p = property(property_path);
    if (!p) return std::nullopt;
    for (const auto& o : p->opinions)
        if (!o.spec->type_name.empty()) return o.spec->type_name;
    return std::nullopt;
}

std::optional<std::vector<TimeSample>> Stage::time_samples(std::string_view property_path) const {
    const ComposedProperty* p = property(property_path);
    if (!p) return std::nullopt;
    for (const auto& o : p->opinions)
        if (o.spec->time_samples) return o.spec->time_samples;
    return std::nullopt;
}

// The list was stored on the property during composition, so no opinions are merged here.
// Connections and relationship targets share it, and is_relationship tells them apart.
std::vector<std::string> Stage::targets(std::string_view property_path) const {
    const ComposedProperty* p = property(property_path);
    return p ? p->targets : std::vector<std::string>{};
}

bool Stage::is_relationship(std::string_view property_path) const {
    const ComposedProperty* p = property(property_path);
    return p && p->relationship;
}

}  // namespace usd_reader
