#include "mjcf/model/default_.hpp"

#include "mjcf/error.hpp"
#include "mjcf/limits.hpp"

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <string_view>
#include <type_traits>

namespace mjcf {
namespace {

template <class M>
inline constexpr bool is_element_default_v = false;
template <de_wrap::Record E>
inline constexpr bool is_element_default_v<std::optional<E>> = true;

// A named element default, in the order the kinds are examined.
template <class E>
void refuse_name(const std::optional<E>& value, std::string_view kind, const std::string& info) {
    if (value && value->name)
        throw ParseError::invalid_model(
            fmt::format("name should not be set when use {} under default element {}", kind, info));
}

void validate_class(const DefaultClass& value, std::size_t depth) {
    check_walk_depth(depth);
    const std::string& info = value.info;
    refuse_name(value.material, "material", info);
    refuse_name(value.joint, "joint", info);
    refuse_name(value.geom, "geom", info);
    refuse_name(value.light, "light", info);
    refuse_name(value.motor, "motor", info);
    refuse_name(value.general, "general", info);
    refuse_name(value.position, "position", info);
    refuse_name(value.adhesion, "adhesion", info);
    refuse_name(value.velocity, "velocity", info);
    refuse_name(value.camera, "camera", info);
    refuse_name(value.site, "site", info);
    for (const DefaultClass& child : value.children) validate_class(child, depth + 1);
}

// The nested classes in pre-order, each completed from its ancestors.
void compile_child_defaults(std::vector<DefaultClass> children, const DefaultClass& parent,
                            std::vector<DefaultClass>& out, std::size_t depth) {
    check_walk_depth(depth);
    for (DefaultClass& child : children) {
        if (!child.class_)
            throw ParseError::invalid_model(
                fmt::format("class must be specified on non-top default element {}", child.info));
        merge_to(child, parent);
        std::vector<DefaultClass> grandchildren = std::move(child.children);
        child.children.clear();
        const std::size_t at = out.size();
        out.push_back(std::move(child));
        // `out` may grow below; the parent is read from a copy.
        const DefaultClass compiled_parent = out[at];
        compile_child_defaults(std::move(grandchildren), compiled_parent, out, depth + 1);
    }
}

std::vector<DefaultClass> compiled_children(DefaultClass& parent) {
    std::vector<DefaultClass> nested = std::move(parent.children);
    parent.children.clear();
    std::vector<DefaultClass> out;
    compile_child_defaults(std::move(nested), parent, out, 2);
    return out;
}

}  // namespace

void DefaultClass::validate() const { validate_class(*this, 1); }

void merge_to(DefaultClass& target, DefaultClass source) {
    if (!target.class_) target.class_ = std::move(source.class_);
    for (DefaultClass& child : source.children) target.children.push_back(std::move(child));
    de_wrap::for_each_field<DefaultClass>([&](const auto& field, auto) {
        using M = typename std::remove_cvref_t<decltype(field)>::member_type;
        if constexpr (is_element_default_v<M>) {
            M& theirs = field.of(source);
            M& mine = field.of(target);
            if (!theirs) return;
            if (!mine) {
                mine = std::move(theirs);
            } else {
                merge_to(*mine, std::move(*theirs));
            }
        }
    });
}

DefaultMap::DefaultMap(std::vector<DefaultClass> top_level) {
    if (top_level.empty()) return;
    for (DefaultClass& top : top_level) {
        if (!top.class_) top.class_ = "main";
        top.children = compiled_children(top);
    }
    DefaultClass running = std::move(top_level.front());
    for (std::size_t i = 1; i < top_level.size(); ++i) {
        DefaultClass next = std::move(top_level[i]);
        if (next.class_ != running.class_)
            throw ParseError::invalid_model("the class on top-level default is inconsistency");
        merge_to(next, std::move(running));
        running = std::move(next);
    }
    std::vector<DefaultClass> nested = std::move(running.children);
    running.children.clear();
    for (DefaultClass& value : nested) insert(std::move(value), false);
    insert(std::move(running), true);
}

void DefaultMap::insert(DefaultClass value, bool top) {
    if (!value.class_) vorrik_utils::panic("missing class attribute on default");
    std::string key = *value.class_;
    if (top) {
        if (top_) vorrik_utils::panic("multiple top-level default is not allowed");
        top_ = key;
    }
    if (classes_.contains(key)) throw ParseError::invalid_model(fmt::format("duplicated default class {}", key));
    classes_.emplace(std::move(key), std::move(value));
}

const DefaultClass* DefaultMap::get_or_default(const std::optional<std::string>& name) const {
    if (name) {
        const auto found = classes_.find(*name);
        if (found == classes_.end()) throw ParseError::invalid_model(fmt::format("invalid class {}", *name));
        return &found->second;
    }
    if (!top_) return nullptr;
    const auto found = classes_.find(*top_);
    if (found == classes_.end()) vorrik_utils::panic("invalid top default class");
    return &found->second;
}

const std::optional<Geom>& default_of(const DefaultClass& value, const Geom*) { return value.geom; }
const std::optional<Joint>& default_of(const DefaultClass& value, const Joint*) { return value.joint; }
const std::optional<Site>& default_of(const DefaultClass& value, const Site*) { return value.site; }
const std::optional<Light>& default_of(const DefaultClass& value, const Light*) { return value.light; }
const std::optional<Camera>& default_of(const DefaultClass& value, const Camera*) { return value.camera; }
const std::optional<Mesh>& default_of(const DefaultClass& value, const Mesh*) { return value.mesh; }
const std::optional<Material>& default_of(const DefaultClass& value, const Material*) { return value.material; }
const std::optional<General>& default_of(const DefaultClass& value, const General*) { return value.general; }
const std::optional<Motor>& default_of(const DefaultClass& value, const Motor*) { return value.motor; }
const std::optional<Position>& default_of(const DefaultClass& value, const Position*) { return value.position; }
const std::optional<Velocity>& default_of(const DefaultClass& value, const Velocity*) { return value.velocity; }
const std::optional<Adhesion>& default_of(const DefaultClass& value, const Adhesion*) { return value.adhesion; }
const std::optional<TendonAttrs>& default_of(const DefaultClass& value, const TendonAttrs*) { return value.tendon; }
const std::optional<Equality>& default_of(const DefaultClass& value, const Equality*) { return value.equality; }

}  // namespace mjcf
