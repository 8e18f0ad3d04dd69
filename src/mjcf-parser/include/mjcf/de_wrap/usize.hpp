#pragma once

// An unsigned count whose refusal names the platform size type "usize".

#include <cstdint>

namespace mjcf::de_wrap {

struct Usize {
    std::uint64_t value = 0;

    bool operator==(const Usize&) const = default;
};

}  // namespace mjcf::de_wrap
