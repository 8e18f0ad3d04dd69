/*
 * Carries octree failures as one exception type whose payload is a variant of small structs, so a
 * catcher can read the message or take the numbers from `error()`. A throw site builds one struct,
 * which converts to `Case`, and the constructor derives the text from it. A new case needs both a
 * place in the variant and a `message` overload in error.cpp.
 */
#pragma once

#include "morton_octree/key.hpp"

#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <variant>

namespace morton_octree::error {

/// The failures of key arithmetic, octree validation and the builder, in
/// variant order 0 to 12. The message is fixed per case.
class MortonOctreeError : public vorrik_utils::Error {
public:
    struct MaxDepthTooLarge {
        std::uint8_t max_depth;
    };
    struct DepthExceedsMaxDepth {
        std::uint8_t depth;
        std::uint8_t max_depth;
    };
    // When `morton_code_from_grid` throws this, `prefix` holds the largest grid coordinate, not a
    // key prefix.
    struct PrefixExceedsDepth {
        std::uint64_t prefix;
        std::uint8_t depth;
    };
    struct InvalidOctant {
        std::uint8_t octant;
    };
    struct DegenerateRootBound {};
    struct EmptyLeaves {};
    struct FirstRangeDoesNotStartAtZero {
        std::uint64_t start;
    };
    struct OverlappingRanges {
        std::uint64_t previous_end;
        std::uint64_t next_start;
    };
    // No leaf covers the codes from `previous_end` up to, but not including, `next_start`.
    struct RangeGap {
        std::uint64_t previous_end;
        std::uint64_t next_start;
    };
    struct LastRangeDoesNotCoverRoot {
        std::uint64_t end;
        std::uint64_t expected;
    };
    struct LeafIndexOutOfBounds {
        std::uint64_t index;
        std::uint64_t len;
    };
    struct CannotSplitMaxDepth {
        key::MortonKey key;
        std::uint8_t max_depth;
    };
    struct LeafKeyNotFound {
        key::MortonKey key;
    };

    using Case =
        std::variant<MaxDepthTooLarge, DepthExceedsMaxDepth, PrefixExceedsDepth, InvalidOctant, DegenerateRootBound,
                     EmptyLeaves, FirstRangeDoesNotStartAtZero, OverlappingRanges, RangeGap, LastRangeDoesNotCoverRoot,
                     LeafIndexOutOfBounds, CannotSplitMaxDepth, LeafKeyNotFound>;

    explicit MortonOctreeError(Case error);

    const Case& error() const { return error_; }

private:
    Case error_;
};

}  // namespace morton_octree::error
