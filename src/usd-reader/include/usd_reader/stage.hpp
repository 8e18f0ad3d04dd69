#pragma once

// The composed stage: every layer opened, every arc followed, every prim's
// opinions gathered in strength order once at open. Queries afterwards only
// read. A path that names no composed prim answers as a prim without
// opinions.

#include "usd_reader/composition_error.hpp"
#include "usd_reader/layer.hpp"
#include "usd_reader/resolver.hpp"
#include "usd_reader/value.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace usd_reader {

struct PrimStatus {
    bool active = false;
    bool loaded = false;
    bool defined = false;
    bool abstract = false;
};

/// One opinion on a prim: a spec of a layer that composition reached.
struct PrimOpinion {
    const Layer* layer = nullptr;
    const PrimSpec* spec = nullptr;
};

struct PropertyOpinion {
    const Layer* layer = nullptr;
    const PropertySpec* spec = nullptr;
};

struct ComposedProperty {
    std::string name;
    bool relationship = false;
    std::vector<PropertyOpinion> opinions;  // strongest first
    std::vector<std::string> targets;       // mapped into the stage's namespace
};

struct ComposedPrim {
    std::string path;
    PrimStatus status;
    std::optional<std::string> type_name;
    std::vector<std::string> applied_schemas;
    std::vector<std::string> children;
    std::vector<PrimOpinion> opinions;  // strongest first
    std::vector<ComposedProperty> properties;
};

/// Limits that keep composition of hostile input finite.
inline constexpr std::size_t max_nodes_per_prim = 1024;
inline constexpr std::size_t max_composed_prims = 1u << 20;

class Stage {
public:
    /// Opens and composes the stage whose root layer is `identifier`. A root
    /// layer that is missing or does not parse, and an unsupported arc,
    /// throw `ReaderError`; other problems become composition errors.
    static std::shared_ptr<const Stage> open(std::string_view identifier, std::shared_ptr<const Resolver> resolver);

    const std::string& root_identifier() const { return root_identifier_; }
    const Resolver& resolver() const { return *resolver_; }

    PrimStatus status(std::string_view prim) const;
    /// Child names in stage order; the pseudo-root "/" has the root prims.
    const std::vector<std::string>& child_names(std::string_view prim) const;
    const std::vector<std::string>& root_prim_names() const { return child_names("/"); }
    std::optional<std::string> default_prim() const;
    /// A metadata field of the root layer.
    std::optional<Value> stage_metadata(std::string_view field) const;
    std::optional<Value> property_metadata(std::string_view property_path, std::string_view field) const;
    const std::vector<CompositionError>& composition_errors() const { return errors_; }

    std::optional<std::string> type_name(std::string_view prim) const;
    const std::vector<std::string>& applied_schemas(std::string_view prim) const;
    bool has_applied_schema(std::string_view prim, std::string_view schema) const;
    std::vector<std::string> property_names(std::string_view prim) const;

    /// The value at the default time, none without a value opinion or when
    /// the strongest one is a block. Asset values come evaluated (anchored at
    /// the layer that authored them) and resolved when they exist.
    std::optional<Value> attribute_value(std::string_view property_path) const;
    std::optional<std::string> declared_type(std::string_view property_path) const;
    std::optional<std::vector<TimeSample>> time_samples(std::string_view property_path) const;
    /// Relationship targets or attribute connections, composed and mapped.
    std::vector<std::string> targets(std::string_view property_path) const;
    bool is_relationship(std::string_view property_path) const;

    const ComposedPrim* prim(std::string_view path) const;
    const ComposedProperty* property(std::string_view property_path) const;

    /// Builds a stage from composed parts; `open` is the way in.
    Stage(std::string root, std::shared_ptr<const Resolver> resolver);

private:
    friend class Composer;

    std::string root_identifier_;
    std::shared_ptr<const Resolver> resolver_;
    std::vector<std::shared_ptr<const Layer>> layers_;
    const Layer* root_layer_ = nullptr;
    std::vector<ComposedPrim> prims_;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::vector<CompositionError> errors_;
};

}  // namespace usd_reader

namespace usd_reader {

/// A property of a prim: its path ("prim.name") and the stage it belongs
/// to. Making one never fails; the property need not exist.
struct Property {
    std::shared_ptr<const Stage> stage;
    std::string path;
};

}  // namespace usd_reader
