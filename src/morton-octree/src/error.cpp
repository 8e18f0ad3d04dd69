/*
 * Turns each failure case into its fixed message. The constructor visits the variant, overload
 * resolution picks the `message` for the held struct, and the text goes to the base class while
 * the case itself is kept for `error()`. The visitor is generic, so an alternative without a
 * matching overload fails to compile.
 */
#include "morton_octree/error.hpp"

#include <fmt/format.h>

#include <string>

namespace morton_octree::error {
namespace {

using E = MortonOctreeError;

// The `std::uint8_t` fields here and below are printed by fmt as numbers, not as characters.
std::string message(const E::MaxDepthTooLarge& e) {
    return fmt::format("Morton octree max depth {} exceeds {}", e.max_depth, kMaxDepth);
}
std::string message(const E::DepthExceedsMaxDepth& e) {
    return fmt::format("Morton key depth {} exceeds max depth {}", e.depth, e.max_depth);
}
// The prefix is shown in binary so that its three-bit octants can be read off: prefix 9 at depth 1
// prints as 0b1001, one bit more than the three that fit.
std::string message(const E::PrefixExceedsDepth& e) {
    return fmt::format("Morton prefix {:#b} does not fit depth {}", e.prefix, e.depth);
}
std::string message(const E::InvalidOctant& e) {
    return fmt::format("Morton child octant must be in 0..8, got {}", e.octant);
}
std::string message(const E::DegenerateRootBound&) { return "Morton octree root bound is degenerate"; }
std::string message(const E::EmptyLeaves&) { return "Morton octree must contain at least one leaf"; }
std::string message(const E::FirstRangeDoesNotStartAtZero& e) {
    return fmt::format("first Morton leaf range starts at {}, expected 0", e.start);
}
std::string message(const E::OverlappingRanges& e) {
    return fmt::format("Morton leaf ranges overlap: previous end {}, next start {}", e.previous_end, e.next_start);
}
std::string message(const E::RangeGap& e) {
    return fmt::format("Morton leaf ranges have a gap: previous end {}, next start {}", e.previous_end, e.next_start);
}
std::string message(const E::LastRangeDoesNotCoverRoot& e) {
    return fmt::format("last Morton leaf range ends at {}, expected full domain end {}", e.end, e.expected);
}
std::string message(const E::LeafIndexOutOfBounds& e) {
    return fmt::format("Morton leaf index {} out of bounds for {} leaves", e.index, e.len);
}
std::string message(const E::CannotSplitMaxDepth& e) {
    return fmt::format("cannot split Morton leaf {} because it is already at max depth {}", e.key.debug_text(),
                       e.max_depth);
}
std::string message(const E::LeafKeyNotFound& e) {
    return fmt::format("Morton leaf key {} is not a current leaf", e.key.debug_text());
}

}  // namespace

// The visit reads the parameter, not `error_`, because the base class is initialised before the
// member.
MortonOctreeError::MortonOctreeError(Case error)
    : vorrik_utils::Error(std::visit([](const auto& e) { return message(e); }, error)), error_(error) {}

}  // namespace morton_octree::error
