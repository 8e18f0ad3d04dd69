#pragma once

// Default classes: the `<default>` record, the map of classes by name with
// each class already holding its ancestors' values, and the rule by which an
// element takes the defaults of its class.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/model/asset/material.hpp"
#include "mjcf/model/asset/mesh.hpp"
#include "mjcf/model/body/camera.hpp"
#include "mjcf/model/body/geom.hpp"
#include "mjcf/model/body/joint.hpp"
#include "mjcf/model/body/site.hpp"
#include "mjcf/model/stand_ins.hpp"

#include <vorrik_utils/merge.hpp>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mjcf {

struct DefaultClass {
    std::optional<std::string> class_;
    std::vector<DefaultClass> children;
    std::optional<Geom> geom;
    std::optional<Joint> joint;
    std::optional<Light> light;
    std::optional<Mesh> mesh;
    std::optional<Material> material;
    std::optional<General> general;
    std::optional<Motor> motor;
    std::optional<Position> position;
    std::optional<Velocity> velocity;
    std::optional<Adhesion> adhesion;
    std::optional<Camera> camera;
    std::optional<Site> site;
    std::optional<TendonAttrs> tendon;
    std::optional<Equality> equality;
    std::string info;

    bool operator==(const DefaultClass&) const = default;

    /// "name should not be set when use {kind} under default element {}" for
    /// the first named element default, in the fixed order of kinds; nested
    /// classes are held to the same rule. Throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const DefaultClass*) noexcept {
    return de_wrap::table<DefaultClass>(
        "DefaultClass", MJCF_FIELD(DefaultClass, class_, "@class"), MJCF_FIELD(DefaultClass, children, "default"),
        MJCF_FIELD(DefaultClass, geom, "geom"), MJCF_FIELD(DefaultClass, joint, "joint"),
        MJCF_FIELD(DefaultClass, light, "light"), MJCF_FIELD(DefaultClass, mesh, "mesh"),
        MJCF_FIELD(DefaultClass, material, "material"), MJCF_FIELD(DefaultClass, general, "general"),
        MJCF_FIELD(DefaultClass, motor, "motor"), MJCF_FIELD(DefaultClass, position, "position"),
        MJCF_FIELD(DefaultClass, velocity, "velocity"), MJCF_FIELD(DefaultClass, adhesion, "adhesion"),
        MJCF_FIELD(DefaultClass, camera, "camera"), MJCF_FIELD(DefaultClass, site, "site"),
        MJCF_FIELD(DefaultClass, tendon, "tendon"), MJCF_FIELD(DefaultClass, equality, "equality"),
        MJCF_FIELD(DefaultClass, info, "@__info"));
}

/// Fills the attributes `target` leaves unset from `source`; `target` then
/// carries `source`'s location. Used when a class inherits from its parent.
template <de_wrap::Record E>
void merge_to(E& target, E source) {
    std::string info = std::move(source.info);
    vorrik_utils::merge::merge_keep(target, std::move(source));
    target.info = std::move(info);
}

/// The class keeps its own name and values; the parent's nested classes
/// follow its own; each element default is completed from the parent's.
void merge_to(DefaultClass& target, DefaultClass source);

/// The default classes of one document by name.
class DefaultMap {
public:
    /// An empty map: no class, no top class.
    DefaultMap() = default;
    /// Builds the map from the top-level sections in document order. Throws
    /// `ParseError`; no partial map is made.
    explicit DefaultMap(std::vector<DefaultClass> top_level);

    /// The class of that name ("invalid class {}" when there is none), or the
    /// top class without a name (none when the document has no default).
    /// Throws `ParseError`.
    const DefaultClass* get_or_default(const std::optional<std::string>& name) const;

    const std::optional<std::string>& top_class() const noexcept { return top_; }
    std::size_t size() const noexcept { return classes_.size(); }

private:
    void insert(DefaultClass value, bool top);

    std::optional<std::string> top_;
    std::unordered_map<std::string, DefaultClass> classes_;
};

/// The element default of E's kind held by a class.
const std::optional<Geom>& default_of(const DefaultClass& value, const Geom*);
const std::optional<Joint>& default_of(const DefaultClass& value, const Joint*);
const std::optional<Site>& default_of(const DefaultClass& value, const Site*);
const std::optional<Light>& default_of(const DefaultClass& value, const Light*);
const std::optional<Camera>& default_of(const DefaultClass& value, const Camera*);
const std::optional<Mesh>& default_of(const DefaultClass& value, const Mesh*);
const std::optional<Material>& default_of(const DefaultClass& value, const Material*);
const std::optional<General>& default_of(const DefaultClass& value, const General*);
const std::optional<Motor>& default_of(const DefaultClass& value, const Motor*);
const std::optional<Position>& default_of(const DefaultClass& value, const Position*);
const std::optional<Velocity>& default_of(const DefaultClass& value, const Velocity*);
const std::optional<Adhesion>& default_of(const DefaultClass& value, const Adhesion*);
const std::optional<TendonAttrs>& default_of(const DefaultClass& value, const TendonAttrs*);
const std::optional<Equality>& default_of(const DefaultClass& value, const Equality*);

/// The rule of every element: its own `class`, else `inherited`, else the
/// top class; a copy of that class's default of the element's kind fills the
/// attributes the element leaves unset, the element keeping its location.
/// Throws `ParseError` "invalid class {}".
template <de_wrap::Record E>
void apply_class_default(E& element, const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    const DefaultClass* found = defaults.get_or_default(element.class_ ? element.class_ : inherited);
    if (found == nullptr) return;
    const auto& value = default_of(*found, static_cast<const E*>(nullptr));
    if (value) vorrik_utils::merge::merge_keep(element, *value);
}

}  // namespace mjcf
