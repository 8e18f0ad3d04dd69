/*
 * Turns flat start and length pairs into half-open ranges, panicking past the end: {0, 3, 3, 2}
 * with i = 1 gives {3, 5}.
 */
#include "rararerud_sensors/low/batch.hpp"

namespace rararerud_sensors::low {

std::pair<std::size_t, std::size_t> layout_range(std::span<const std::size_t> layout, std::size_t i) {
    if (2 * i + 1 >= layout.size()) {
        vorrik_utils::panic("index out of bounds: the len is {} but the index is {}", layout.size(), 2 * i + 1);
    }
    return {layout[2 * i], layout[2 * i] + layout[2 * i + 1]};
}

}  // namespace rararerud_sensors::low
