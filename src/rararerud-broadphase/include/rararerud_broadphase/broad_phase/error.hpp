#pragma once

#include "vorrik_utils/error.hpp"

namespace rararerud_broadphase {

/// A broad-phase input it cannot work with: world bounds that are not
/// finite, or a per-world size out of range for its shape.
class BroadPhaseError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// A scene description the broad phase cannot be built from.
class BroadPhaseCompileError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

}  // namespace rararerud_broadphase
