/*
 * Applies defaults to the body tree, validates it and counts its coordinates, each by a recursion
 * over bodies, frames and replicates. In every walk a list function calls a node function, which
 * picks the case by kind and calls back for nested lists. The public methods of TreeNode and Body
 * are thin entries that start at level 1. Coordinate sums are checked for overflow, since nested
 * replicates multiply.
 */
#include "mjcf/model/meta.hpp"

#include "mjcf/error.hpp"
#include "mjcf/limits.hpp"
#include "mjcf/model/default_.hpp"

#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

namespace mjcf {
namespace {

using vorrik_utils::Overloaded;

// The walks carry the nesting level so that a tree built by hand, deeper
// than any document may nest, fails instead of exhausting the stack.

void apply_nodes(std::vector<TreeNode>& nodes, const DefaultMap& defaults, const std::optional<std::string>& cls,
                 std::size_t depth);

void apply_body(Body& body, const DefaultMap& defaults, const std::optional<std::string>& inherited,
                std::size_t depth) {
    check_walk_depth(depth);
    // The body's own class replaces the inherited one for its joints as well as for everything
    // below it. In a body of class a inside one of class b, a joint is given a, not b.
    const std::optional<std::string>& cls = body.child_class ? body.child_class : inherited;
    apply_nodes(body.child_nodes, defaults, cls, depth + 1);
    for (Joint& joint : body.joints) joint.apply_default(defaults, cls);
}

void apply_node(TreeNode& node, const DefaultMap& defaults, const std::optional<std::string>& inherited,
                std::size_t depth) {
    // The cast hands std::visit the variant beneath TreeNode. Every kind is listed without a
    // catch-all, so a new kind does not compile until its treatment is decided here.
    std::visit(Overloaded{
                   [&](Body& body) { apply_body(body, defaults, inherited, depth); },
                   [&](Replicate& replicate) { apply_nodes(replicate.child_nodes, defaults, inherited, depth + 1); },
                   [&](Frame& frame) {
                       apply_nodes(frame.nodes, defaults, frame.child_class ? frame.child_class : inherited,
                                   depth + 1);
                   },
                   [&](Geom& geom) { geom.apply_default(defaults, inherited); },
                   [&](Site& site) { site.apply_default(defaults, inherited); },
                   [&](Light& light) { light.apply_default(defaults, inherited); },
                   [&](Camera& camera) { camera.apply_default(defaults, inherited); },
                   [](GaussianSplat&) {},
                   [](Attach&) {},
               },
               static_cast<TreeNodeKinds&>(node));
}

void apply_nodes(std::vector<TreeNode>& nodes, const DefaultMap& defaults, const std::optional<std::string>& cls,
                 std::size_t depth) {
    // The list passes its depth on unchanged and only the holder of a list adds one, so each
    // nesting costs exactly one level.
    check_walk_depth(depth);
    for (TreeNode& node : nodes) apply_node(node, defaults, cls, depth);
}

void validate_nodes(const std::vector<TreeNode>& nodes, std::size_t depth);

// The order of checks, inertial, then nested nodes, then joints, decides which error is reported
// when there are several.
void validate_body(const Body& body, std::size_t depth) {
    check_walk_depth(depth);
    if (body.inertial) body.inertial->validate();
    validate_nodes(body.child_nodes, depth + 1);
    for (const Joint& joint : body.joints) joint.validate();
}

void validate_node(const TreeNode& node, std::size_t depth) {
    std::visit(Overloaded{
                   [&](const Body& body) { validate_body(body, depth); },
                   [&](const Replicate& replicate) {
                       // A count of zero would wipe out the coordinates of the whole subtree when
                       // count_node multiplies by it.
                       if (replicate.count.value == 0)
                           throw ParseError::invalid_model(
                               fmt::format("Replicate count must be greater than 0 {}", replicate.info));
                       validate_nodes(replicate.child_nodes, depth + 1);
                   },
                   [&](const Frame& frame) { validate_nodes(frame.nodes, depth + 1); },
                   [](const Geom& geom) { geom.validate(); },
                   [](const Site&) {},
                   [](const GaussianSplat& splat) { splat.validate(); },
                   [](const Light& light) { light.validate(); },
                   [](const Camera& camera) {
                       // The same rule that Light::validate keeps for its target modes, written
                       // out here for the camera.
                       const bool targeted = camera.mode == TrackMode::TargetBody ||
                                             camera.mode == TrackMode::TargetBodyCom;
                       if (targeted && !camera.target)
                           throw ParseError::invalid_model(
                               fmt::format("target should be set when mode is target {}", camera.info));
                   },
                   [](const Attach& attach) { attach.validate(); },
               },
               static_cast<const TreeNodeKinds&>(node));
}

void validate_nodes(const std::vector<TreeNode>& nodes, std::size_t depth) {
    check_walk_depth(depth);
    for (const TreeNode& node : nodes) validate_node(node, depth);
}

// Lets one walk serve both counts, so the position and velocity totals follow the same tree.
enum class Coordinates : bool { Position, Velocity };

[[noreturn]] void overflow(const std::string& info) {
    throw ParseError::invalid_model(fmt::format("coordinate count overflows 64 bits {}", info));
}

// Unsigned addition would wrap silently and a huge model would appear small; the builtin reports
// the wrap, and `info` tells where it happened.
std::uint64_t add(std::uint64_t a, std::uint64_t b, const std::string& info) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) overflow(info);
    return sum;
}

std::uint64_t count_nodes(const std::vector<TreeNode>& nodes, Coordinates kind, const std::string& info,
                          std::size_t depth);

std::uint64_t count_body(const Body& body, Coordinates kind, std::size_t depth) {
    check_walk_depth(depth);
    const bool position = kind == Coordinates::Position;
    std::uint64_t total = 0;
    // Plain addition is enough here: a joint adds at most 7, and the joints are real objects in
    // memory, too few to fill 64 bits. A hinge and a ball joint give 1 + 4 = 5 positions and 1 + 3
    // = 4 velocities.
    for (const Joint& joint : body.joints) total += position ? joint.nqpos() : joint.nqvel();
    // The free joint is kept apart from the joints list, so it has to be added by itself, with the
    // same 7 and 6 that a joint of type free reports.
    if (body.free_joint) total += position ? 7 : 6;
    return add(total, count_nodes(body.child_nodes, kind, body.info, depth + 1), body.info);
}

std::uint64_t count_node(const TreeNode& node, Coordinates kind, std::size_t depth) {
    // The catch-all gives zero to the remaining kinds. A new kind that holds nodes or joints would
    // be counted as zero without a compile error, so it needs its own case.
    return std::visit(Overloaded{
                          [&](const Body& body) { return count_body(body, kind, depth); },
                          [&](const Replicate& replicate) {
                              // The subtree is counted once and multiplied. Three copies of a body
                              // with one free joint give 3 * 7 = 21 positions and 3 * 6 = 18
                              // velocities.
                              const std::uint64_t each =
                                  count_nodes(replicate.child_nodes, kind, replicate.info, depth + 1);
                              std::uint64_t product = 0;
                              // A short document can nest replicates with large counts, so the
                              // product is checked even though the nodes themselves are few.
                              if (__builtin_mul_overflow(each, replicate.count.value, &product))
                                  overflow(replicate.info);
                              return product;
                          },
                          [&](const Frame& frame) { return count_nodes(frame.nodes, kind, frame.info, depth + 1); },
                          [](const auto&) { return std::uint64_t{0}; },
                      },
                      static_cast<const TreeNodeKinds&>(node));
}

// `info` names the holder of the list when the sum overflows.
std::uint64_t count_nodes(const std::vector<TreeNode>& nodes, Coordinates kind, const std::string& info,
                          std::size_t depth) {
    check_walk_depth(depth);
    std::uint64_t total = 0;
    // The sum may already hold multiplied counts from replicates, hence the checked add instead of
    // a plain one.
    for (const TreeNode& node : nodes) total = add(total, count_node(node, kind, depth), info);
    return total;
}

}  // namespace

// Starts from the node itself, with `inherited` as the class of the surroundings; a body or frame
// with its own class overrides it from there on.
void TreeNode::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_node(*this, defaults, inherited, 1);
}

void TreeNode::validate() const { validate_node(*this, 1); }

std::uint64_t TreeNode::nqpos() const { return count_node(*this, Coordinates::Position, 1); }

std::uint64_t TreeNode::nqvel() const { return count_node(*this, Coordinates::Velocity, 1); }

void Body::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_body(*this, defaults, inherited, 1);
}

void Body::validate() const { validate_body(*this, 1); }

// Covers the body's own joints as well as its subtree, and throws if the total does not fit in 64
// bits.
std::uint64_t Body::nqpos() const { return count_body(*this, Coordinates::Position, 1); }

std::uint64_t Body::nqvel() const { return count_body(*this, Coordinates::Velocity, 1); }

}  // namespace mjcf
