#pragma once

// A text usable as a template argument, naming a record kind.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace mjcf {

template <std::size_t N>
struct KindName {
    constexpr KindName(const char (&text)[N]) noexcept { std::copy_n(text, N, chars); }
    constexpr std::string_view view() const noexcept { return {chars, N - 1}; }

    char chars[N]{};
};

}  // namespace mjcf
