#pragma once

#include <cstdint>

namespace qchull::keys {

// Slot index in the low 32 bits, slot generation in the high 32 bits.

/// Key of a face in the hull's face slab.
struct FaceKey {
    std::uint64_t value = 0;
    friend bool operator==(FaceKey, FaceKey) = default;
};

/// Key of a half-edge in the hull's half-edge slab.
struct HalfEdgeKey {
    std::uint64_t value = 0;
    friend bool operator==(HalfEdgeKey, HalfEdgeKey) = default;
};

}  // namespace qchull::keys
