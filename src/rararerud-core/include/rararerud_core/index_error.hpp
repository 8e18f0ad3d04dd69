#pragma once

#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <limits>

namespace rararerud_core {

/// An index, range or length given by a caller that does not fit the list it
/// addresses. Raised before anything is changed.
class IndexError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Marks an absent index in index fields (no joint, no limit, no articulation).
inline constexpr std::uint64_t kNoIndex = std::numeric_limits<std::uint64_t>::max();

}  // namespace rararerud_core
