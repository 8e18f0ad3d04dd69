#include "mjcf/model/option.hpp"

#include <algorithm>

namespace mjcf {
namespace {

// The list's first numbers over the fill-in values; none for an unset list.
template <std::size_t N>
std::optional<std::array<float, N>> filled(const std::optional<std::vector<float>>& list,
                                           std::array<float, N> values) {
    if (!list) return std::nullopt;
    std::copy_n(list->begin(), std::min(list->size(), N), values.begin());
    return values;
}

}  // namespace

std::optional<std::array<float, 2>> MjcfOption::o_solref() const { return filled<2>(o_solref_list, {0.02F, 1.0F}); }

std::optional<std::array<float, 5>> MjcfOption::o_solimp() const {
    return filled<5>(o_solimp_list, {0.9F, 0.95F, 0.001F, 0.5F, 2.0F});
}

std::optional<std::array<float, 3>> MjcfOption::o_friction() const {
    return filled<3>(o_friction_list, {1.0F, 0.005F, 0.0001F});
}

}  // namespace mjcf
