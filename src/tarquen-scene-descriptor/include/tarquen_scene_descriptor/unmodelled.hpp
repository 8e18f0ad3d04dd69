#pragma once

// Elements of a scene whose records this build does not hold yet (assets,
// actuators, visual settings, sensors, tendons, equality constraints, and
// the lights and Gaussian splats of the link tree). Their place in a
// record is kept so that keys and positions stay right; a file that gives
// one a value is refused rather than read with the value dropped.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tarquen_scene_descriptor {

template <std::size_t N>
struct RecordName {
    char text[N]{};
    constexpr RecordName(const char (&name)[N]) { std::copy_n(name, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <RecordName Name>
struct Unmodelled {
    static constexpr std::string_view name = Name.view();
    friend bool operator==(const Unmodelled&, const Unmodelled&) = default;
};

}  // namespace tarquen_scene_descriptor
