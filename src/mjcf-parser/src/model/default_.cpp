/*
 * Completes the tree of default classes and stores it as a flat map from class name to finished
 * class. Each nested class is first filled from its parent, then the top-level sections are merged
 * into one, and nested classes and top class are inserted by name. Merging has one direction
 * throughout: the target keeps what it has and the source fills the gaps. Later lookups therefore
 * need no walk up the ancestors, and an element finds its own kind in a class through default_of.
 */
#include "mjcf/model/default_.hpp"

#include "mjcf/error.hpp"
#include "mjcf/limits.hpp"

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace mjcf {
namespace {

// Picks out the optional fields that hold a record. merge_to passes over the others, having dealt
// with class name and children itself.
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

// A node of the class tree and its level, the top class at 1. The walks keep
// their own stacks: frames grow with the build (sanitizers) and threads may
// have small stacks, and a document may nest classes a thousand deep.
struct Level {
    const DefaultClass* value;
    std::size_t depth;
};

void refuse_named_defaults(const DefaultClass& value) {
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
}

// Classes still to compile: siblings in document order under one parent, the
// parent either the top class (no index) or a compiled class in `out`.
struct PendingSiblings {
    std::vector<DefaultClass> classes;
    std::size_t next;
    // An index and not a pointer, because `out` grows during the walk and may move its elements.
    std::optional<std::size_t> parent;
    std::size_t depth;
};

// The nested classes in pre-order, each completed from its ancestors.
std::vector<DefaultClass> compiled_children(DefaultClass& top) {
    std::vector<DefaultClass> out;
    std::vector<PendingSiblings> pending;
    // The children are taken out of top, so that merging top into a child does not copy the
    // child's siblings into it. They start at level 2, as in validate.
    pending.push_back({std::exchange(top.children, {}), 0, std::nullopt, 2});
    while (!pending.empty()) {
        // This reference is good only until `pending` grows, so the push at the end of the loop is
        // the last step.
        PendingSiblings& siblings = pending.back();
        if (siblings.next == siblings.classes.size()) {
            pending.pop_back();
            continue;
        }
        check_walk_depth(siblings.depth);
        DefaultClass child = std::move(siblings.classes[siblings.next++]);
        // Must come before the merge, which would otherwise give the nameless child its parent's
        // class name.
        if (!child.class_)
            throw ParseError::invalid_model(
                fmt::format("class must be specified on non-top default element {}", child.info));
        // The source is passed by value, so the parent is copied and stays whole for its other
        // children. The parent is already complete, so one merge brings in all its ancestors.
        merge_to(child, siblings.parent ? out[*siblings.parent] : top);
        // Leaves the stored class without children, which keeps later merges from it free of them;
        // the grandchildren are queued by themselves.
        std::vector<DefaultClass> grandchildren = std::exchange(child.children, {});
        const std::size_t depth = siblings.depth + 1;
        out.push_back(std::move(child));
        // Pushed on top, so a class's descendants come before its next sibling: for a holding b,
        // followed by c, the output is a, b, c, and b has parent index 0.
        if (!grandchildren.empty()) pending.push_back({std::move(grandchildren), 0, out.size() - 1, depth});
    }
    return out;
}

}  // namespace

void DefaultClass::validate() const {
    std::vector<Level> pending{{this, 1}};
    while (!pending.empty()) {
        const Level level = pending.back();
        pending.pop_back();
        check_walk_depth(level.depth);
        refuse_named_defaults(*level.value);
        const std::vector<DefaultClass>& children = level.value->children;
        // Pushed in reverse so that the first child is popped first, and the earliest offending
        // class in document order is the one reported.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back({&*child, level.depth + 1});
    }
}

// Fills target from source without overriding it. If target has a geom and source has a geom and a
// joint, the joint is moved over whole and the two geoms are merged by their own merge_to. Source
// children are appended after those of target.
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

// Nested classes are completed from the top of their own section before the sections are joined.
// An empty list leaves the map without a top class, and get_or_default then yields null for an
// unnamed request.
DefaultMap::DefaultMap(std::vector<DefaultClass> top_level) {
    if (top_level.empty()) return;
    for (DefaultClass& top : top_level) {
        // Set before the sections are compared, so an unnamed section and one named "main" count
        // as the same class.
        if (!top.class_) top.class_ = "main";
        top.children = compiled_children(top);
    }
    DefaultClass running = std::move(top_level.front());
    for (std::size_t i = 1; i < top_level.size(); ++i) {
        DefaultClass next = std::move(top_level[i]);
        if (next.class_ != running.class_)
            throw ParseError::invalid_model("the class on top-level default is inconsistency");
        // The later section is the target, so its elements take precedence and the earlier ones
        // fill in what it lacks.
        merge_to(next, std::move(running));
        running = std::move(next);
    }
    // Detached so that the top class is stored without children, as the nested ones are.
    std::vector<DefaultClass> nested = std::move(running.children);
    running.children.clear();
    for (DefaultClass& value : nested) insert(std::move(value), false);
    insert(std::move(running), true);
}

// The constructor has ensured a class name and a single top, so the panics mark broken internal
// order and not bad input. A name used twice can come from the document and throws a ParseError,
// also when a nested class repeats the top's name.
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

// An unknown name throws instead of falling back to the top class. The pointer refers into the map
// and must not outlive it.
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

// The pointer parameter only selects the overload by type and is never read. The returned
// reference points into `value`, which must outlive it.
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
