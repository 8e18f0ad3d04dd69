#pragma once

// Index lists that Python reads as 32-bit values: a value that does not fit
// is refused rather than cut to its low bits.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rararerud_py::low {

/// `value` as a 32-bit index `T` (signed or unsigned); `std::overflow_error`
/// naming `what` when it does not fit.
template <class T>
T checked_index(std::uint64_t value, std::string_view what) {
    static_assert(sizeof(T) == 4);
    if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        throw std::overflow_error(std::string(what) + " " + std::to_string(value) + " does not fit in 32 bits");
    }
    return static_cast<T>(value);
}

}  // namespace rararerud_py::low
