/*
 * Turns the bytes of a binary USD crate file into a Layer of prims, properties and variants. The
 * crate tables are decoded first; a builder then indexes specs by path and paths by parent and
 * element, and walks down from the pseudo-root with an explicit stack. Each visited spec fills one
 * record in the layer's prim list and yields the names of its children, properties and variant
 * sets, which are looked up through those indexes. Inconsistent structure ends the read through
 * the cursor's fail call, and too deep nesting through ReaderError.
 */
#include "usd_reader/usdc.hpp"

#include "crate_tables.hpp"
#include "crate_values.hpp"
#include "usd_reader/error.hpp"
#include "usd_reader/path.hpp"

#include <fmt/format.h>
#include <unordered_map>

namespace usd_reader {
namespace {

using crate::PathKind;
using crate::SpecType;

// Field names whose USDA spelling differs.
std::string metadata_name(const std::string& field) {
    // Names without an entry here pass through unchanged. Callers match on the raw field name and
    // translate only when storing metadata, so the comparisons elsewhere use the crate spelling.
    if (field == "documentation") return "doc";
    if (field == "variantSetNames") return "variantSets";
    if (field == "variantSelection") return "variants";
    if (field == "inheritPaths") return "inherits";
    return field;
}

// Holds the state of one conversion. It keeps references to the source and tables, so both must
// outlive it, and build moves the layer out, so a builder serves one call.
class LayerBuilder {
public:
    // The specs_ cursor spans the whole input but is never read from here; it serves to raise
    // errors labelled SPECS.
    LayerBuilder(const crate::Source& source, const crate::Tables& tables)
        : source_(source), tables_(tables), values_(source, tables), specs_(source, "SPECS", 0, source.bytes.size()) {}

    Layer build(std::string identifier);

private:
    // The name points into the token table and rep is the still packed value, so listing fields
    // decodes nothing.
    struct Field {
        const std::string* name;
        std::uint64_t rep;
    };
    std::vector<Field> fields_of(std::uint32_t spec) const;
    std::optional<std::uint32_t> spec_of(std::uint32_t parent, PathKind kind, std::string_view element) const;
    Value typed(const Field& field, ValueKind kind);
    void prim_fields(std::uint32_t spec, std::uint32_t prim, std::vector<std::string>& children,
                     std::vector<std::string>& properties, std::vector<std::string>& variant_sets);
    PropertySpec property(std::uint32_t spec, const std::string& name);
    // The separator keeps a property apart from a prim of the same name: under path 12, `size`
    // gives `12.size` or `12/size`. Variant selections share the slash but carry braces, as in
    // `12/{look=red}`.
    std::string key(std::uint32_t parent, PathKind kind, std::string_view element) const {
        return fmt::format("{}{}{}", parent, kind == PathKind::Property ? '.' : '/', element);
    }

    const crate::Source& source_;
    const crate::Tables& tables_;
    crate::ValueReader values_;
    crate::Cursor specs_;
    Layer layer_;
    // Indexed by path; holds the spec's index, or -1 where the path has no spec.
    std::vector<std::int64_t> spec_at_path_;
    // Maps the text made by key to a path index, not to a spec index.
    std::unordered_map<std::string, std::uint32_t> children_;
};

// A field set is a run of field indexes closed by an all-ones entry. With sets 4, 7, end, 2, end,
// a spec starting at 0 gets fields 4 and 7, and one starting at 3 gets field 2. A run without its
// end marker fails.
std::vector<LayerBuilder::Field> LayerBuilder::fields_of(std::uint32_t spec) const {
    std::vector<Field> fields;
    const auto& sets = tables_.field_sets;
    for (auto i = tables_.specs[spec].field_set;; ++i) {
        if (i >= sets.size()) specs_.fail("field set runs past the end");
        if (sets[i] == ~std::uint32_t{0}) break;
        const auto& field = tables_.fields[sets[i]];
        fields.push_back({&tables_.tokens[field.token], field.rep});
    }
    return fields;
}

// A path that exists but has no spec gives nullopt, the same as an unknown path.
std::optional<std::uint32_t> LayerBuilder::spec_of(std::uint32_t parent, PathKind kind, std::string_view element) const {
    const auto found = children_.find(key(parent, kind, element));
    if (found == children_.end() || spec_at_path_[found->second] < 0) return std::nullopt;
    return static_cast<std::uint32_t>(spec_at_path_[found->second]);
}

// Callers go straight to one member of the result, such as texts or ints, so the kind has to be
// settled before they do.
Value LayerBuilder::typed(const Field& field, ValueKind kind) {
    auto value = values_.unpack(field.rep);
    if (value.kind != kind)
        specs_.fail(fmt::format("field {} holds {} where {} belongs", *field.name, kind_name(value.kind), kind_name(kind)));
    return value;
}

// Fills the record at index prim, which may stand for the pseudo-root, a prim or a variant. The
// three name lists are handed back for build to resolve; a list whose field is absent stays as
// passed in.
void LayerBuilder::prim_fields(std::uint32_t spec, std::uint32_t prim, std::vector<std::string>& children,
                               std::vector<std::string>& properties, std::vector<std::string>& variant_sets) {
    // Selects where metadata goes: the layer for the pseudo-root, the record otherwise. Sublayer
    // fields are special only on the root; elsewhere they are kept as plain metadata.
    const bool root = tables_.specs[spec].type == static_cast<std::uint32_t>(SpecType::PseudoRoot);
    std::vector<double> offsets;
    for (const auto& field : fields_of(spec)) {
        const auto& name = *field.name;
        PrimSpec& out = layer_.prims[prim];
        if (name == "primChildren") {
            children = typed(field, ValueKind::TokenVec).texts;
        } else if (name == "properties") {
            properties = typed(field, ValueKind::TokenVec).texts;
        } else if (name == "variantSetChildren") {
            variant_sets = typed(field, ValueKind::TokenVec).texts;
        } else if (name == "specifier") {
            const auto value = typed(field, ValueKind::Specifier).ints.front();
            // Checked before the cast, so that only 0, 1 and 2 become a Specifier.
            if (value < 0 || value > 2) specs_.fail(fmt::format("unknown specifier {}", value));
            out.specifier = static_cast<Specifier>(value);
        } else if (name == "typeName") {
            out.type_name = typed(field, ValueKind::Token).texts.front();
        } else if (root && name == "subLayers") {
            for (auto& asset : typed(field, ValueKind::StringVec).texts) layer_.sublayers.push_back({std::move(asset)});
        } else if (root && name == "subLayerOffsets") {
            offsets = typed(field, ValueKind::LayerOffsetVec).reals;
        } else if (name == "relocates" || name == "layerRelocates") {
            // Composition refuses these by name; their value is never read.
            Value relocates;
            relocates.kind = ValueKind::Relocates;
            (root ? layer_.metadata : out.metadata).emplace_back(name, std::move(relocates));
        } else {
            (root ? layer_.metadata : out.metadata).emplace_back(metadata_name(name), values_.unpack(field.rep));
        }
    }
    // Done after the loop because the offsets field may come before the sublayers it belongs to.
    // Reals lie in pairs: 10, 2, 0, 1 gives the first sublayer offset 10 and scale 2, the second 0
    // and 1. Sublayers beyond the last full pair keep their defaults.
    for (std::size_t i = 0; i < layer_.sublayers.size() && 2 * i + 1 < offsets.size(); ++i) {
        layer_.sublayers[i].offset = offsets[2 * i];
        layer_.sublayers[i].scale = offsets[2 * i + 1];
    }
}

// Builds the record from the spec's fields alone and leaves layer_ untouched; the caller has
// already checked that the spec is an attribute or relationship.
PropertySpec LayerBuilder::property(std::uint32_t spec, const std::string& name) {
    PropertySpec out;
    out.name = name;
    out.relationship = tables_.specs[spec].type == static_cast<std::uint32_t>(SpecType::Relationship);
    for (const auto& field : fields_of(spec)) {
        const auto& field_name = *field.name;
        if (field_name == "typeName") {
            out.type_name = typed(field, ValueKind::Token).texts.front();
        } else if (field_name == "custom") {
            out.custom = typed(field, ValueKind::Bool).ints.front() != 0;
        } else if (field_name == "variability") {
            out.uniform = typed(field, ValueKind::Variability).ints.front() == 1;
        } else if (field_name == "default") {
            out.default_value = values_.unpack(field.rep);
        } else if (field_name == "timeSamples") {
            out.time_samples = values_.time_samples(field.rep);
        } else if (field_name == "targetPaths" || field_name == "connectionPaths") {
            out.targets = *typed(field, ValueKind::PathListOp).text_list_op;
        } else if (field_name == "spline") {
            // Only the presence of a spline is recorded; its value is not unpacked.
            out.has_spline = true;
        } else if (field_name != "targetChildren" && field_name != "connectionChildren") {
            // The two children fields excluded above are dropped, while every other unmatched
            // field is kept as metadata.
            out.metadata.emplace_back(metadata_name(field_name), values_.unpack(field.rep));
        }
    }
    return out;
}

Layer LayerBuilder::build(std::string identifier) {
    layer_.identifier = std::move(identifier);
    // Must be filled before the first spec_of call, as must children_ below.
    spec_at_path_.assign(tables_.paths.size(), -1);
    for (std::uint32_t i = 0; i < tables_.specs.size(); ++i) {
        auto& slot = spec_at_path_[tables_.specs[i].path];
        if (slot >= 0) specs_.fail(fmt::format("two specs at path {}", tables_.path_text(tables_.specs[i].path)));
        slot = i;
    }
    std::optional<std::uint32_t> root;
    for (std::uint32_t p = 0; p < tables_.paths.size(); ++p) {
        const auto& node = tables_.paths[p];
        if (node.kind == PathKind::Root) root = p;
        else if (node.kind != PathKind::Unset) children_.emplace(key(node.parent, node.kind, tables_.tokens[node.element]), p);
    }
    // The order matters: each test relies on the one before it to make its index valid.
    if (!root || spec_at_path_[*root] < 0 ||
        tables_.specs[spec_at_path_[*root]].type != static_cast<std::uint32_t>(SpecType::PseudoRoot))
        specs_.fail("no pseudo-root spec");
    // Record 0 stands for the pseudo-root, which is why the walk starts with prim 0.
    layer_.prims.emplace_back().specifier = Specifier::Def;
    auto type_of = [&](std::uint32_t spec) { return static_cast<SpecType>(tables_.specs[spec].type); };
    auto path_of = [&](std::uint32_t spec) { return tables_.specs[spec].path; };
    struct Pending {
        std::uint32_t spec;
        std::uint32_t prim;
        std::size_t levels;  // prims and variants above and at it
    };
    std::vector<Pending> pending{{static_cast<std::uint32_t>(spec_at_path_[*root]), 0, 0}};
    while (!pending.empty()) {
        // Copied out by value, since the entry is popped next and later pushes reuse the stack.
        const auto [spec, prim, levels] = pending.back();
        pending.pop_back();
        const auto path = path_of(spec);
        // The root is level 0. In a prim A with a variant holding prim B, A is 1, the variant 2
        // and B 3. A spec exactly at the limit still passes.
        if (levels > max_prim_nesting)
            throw ReaderError(fmt::format("{}: prim <{}> is nested deeper than {} levels", layer_.identifier,
                                          tables_.path_text(path), max_prim_nesting));
        std::vector<std::string> children, properties, variant_sets;
        prim_fields(spec, prim, children, properties, variant_sets);
        auto check_name = [&](const std::string& name, std::string_view what) {
            if (!path::is_name(name)) specs_.fail(fmt::format("invalid {} name `{}` under {}", what, name, tables_.path_text(path)));
        };
        for (const auto& name : properties) {
            check_name(name, "property");
            const auto found = spec_of(path, PathKind::Property, name);
            if (!found || (type_of(*found) != SpecType::Attribute && type_of(*found) != SpecType::Relationship))
                specs_.fail(fmt::format("property {} of {} has no spec", name, tables_.path_text(path)));
            if (layer_.prims[prim].property(name)) specs_.fail(fmt::format("property {} listed twice", name));
            auto spec_record = property(*found, name);
            layer_.prims[prim].properties.push_back(std::move(spec_record));
        }
        for (const auto& set : variant_sets) {
            check_name(set, "variant set");
            // Doubled braces print as one, so set `look` is sought as `{look=}` and its variant
            // `red` as `{look=red}`. Both are looked up under the prim's own path, not one under
            // the other.
            const auto set_spec = spec_of(path, PathKind::VariantSelection, fmt::format("{{{}=}}", set));
            if (!set_spec || type_of(*set_spec) != SpecType::VariantSet)
                specs_.fail(fmt::format("variant set {} of {} has no spec", set, tables_.path_text(path)));
            // Stays empty when the set spec has no such field; the set is then stored without
            // variants.
            std::vector<std::string> variants;
            for (const auto& field : fields_of(*set_spec))
                if (*field.name == "variantChildren") variants = typed(field, ValueKind::TokenVec).texts;
            if (layer_.prims[prim].variant_set(set)) specs_.fail(fmt::format("variant set {} listed twice", set));
            layer_.prims[prim].variant_sets.push_back({set, {}});
            for (const auto& name : variants) {
                check_name(name, "variant");
                const auto variant = spec_of(path, PathKind::VariantSelection, fmt::format("{{{}={}}}", set, name));
                if (!variant || type_of(*variant) != SpecType::Variant)
                    specs_.fail(fmt::format("variant {} of set {} has no spec", name, set));
                // The size before the append is the new record's index. Records are reached by
                // index each time because the list grows during these loops.
                const auto index = static_cast<std::uint32_t>(layer_.prims.size());
                layer_.prims.emplace_back().name = name;
                // A variant is linked through its set and not added as a child. Here back() is the
                // set appended just before this loop.
                layer_.prims[prim].variant_sets.back().variants.emplace_back(name, index);
                pending.push_back({*variant, index, levels + 1});
            }
        }
        for (const auto& name : children) {
            check_name(name, "prim");
            const auto child = spec_of(path, PathKind::Prim, name);
            if (!child || type_of(*child) != SpecType::Prim)
                specs_.fail(fmt::format("child {} of {} has no prim spec", name, tables_.path_text(path)));
            PrimSpec record;
            record.name = name;
            // Taken before add_child, which has to append the record at exactly this position for
            // the pending entry to match. Child order is fixed here, so popping the stack last-in
            // first-out does not change it.
            const auto index = static_cast<std::uint32_t>(layer_.prims.size());
            if (!layer_.add_child(prim, std::move(record))) specs_.fail(fmt::format("child {} listed twice", name));
            pending.push_back({*child, index, levels + 1});
        }
    }
    // A member is not moved implicitly on return, so without the explicit move the whole layer
    // would be copied.
    return std::move(layer_);
}

}  // namespace

// Looks only at the eight-byte signature; shorter input gives false.
bool is_usdc(std::string_view bytes) { return bytes.starts_with("PXR-USDC"); }

// Both locals live until build has returned, as the builder's references require.
Layer read_usdc(std::string_view bytes, std::string identifier) {
    const crate::Source source{bytes, identifier};
    const auto tables = crate::read_tables(source);
    return LayerBuilder(source, tables).build(identifier);
}

}  // namespace usd_reader
