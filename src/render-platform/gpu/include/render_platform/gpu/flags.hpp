/*
 * Enumerations opt in to `|` and `has` by specialising `is_flag_enum` as true; for others these
 * templates drop out of overload resolution.
 */
#pragma once

// Bit operators for the layer's flag enumerations.

#include <type_traits>

namespace render_platform::gpu {

template <class E>
struct is_flag_enum : std::false_type {};

template <class E>
    requires is_flag_enum<E>::value
constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

template <class E>
    requires is_flag_enum<E>::value
constexpr bool has(E set, E bit) {
    using U = std::underlying_type_t<E>;
    // One shared bit is enough: set 0b01 against bit 0b11 gives true, and a zero `bit` gives
    // false.
    return (static_cast<U>(set) & static_cast<U>(bit)) != 0;
}

}  // namespace render_platform::gpu
