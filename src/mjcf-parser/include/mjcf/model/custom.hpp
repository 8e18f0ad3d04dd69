#pragma once

// The `<custom>` section: named number lists and texts. Sections merge by
// appending, whatever the strategy.

#include "mjcf/de_wrap/table.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mjcf {

/// `size` is never compared with `data`.
struct Numeric {
    std::string name;
    std::optional<std::int32_t> size;
    std::vector<float> data;
    std::string info;
};

constexpr auto mjcf_table(const Numeric*) noexcept {
    return de_wrap::table<Numeric>("Numeric", MJCF_REQUIRED_FIELD(Numeric, name, "@name"),
                                   MJCF_FIELD(Numeric, size, "@size"), MJCF_FIELD(Numeric, data, "@data"),
                                   MJCF_FIELD(Numeric, info, "@__info"));
}

/// `data` is the whole attribute text, never split.
struct Text {
    std::string name;
    std::string data;
    std::string info;
};

constexpr auto mjcf_table(const Text*) noexcept {
    return de_wrap::table<Text>("Text", MJCF_REQUIRED_FIELD(Text, name, "@name"),
                                MJCF_REQUIRED_FIELD(Text, data, "@data"), MJCF_FIELD(Text, info, "@__info"));
}

/// No location of its own.
struct Custom {
    std::vector<Numeric> numeric;
    std::vector<Text> text;
};

constexpr auto mjcf_table(const Custom*) noexcept {
    return de_wrap::table<Custom>("Custom", MJCF_FIELD(Custom, numeric, "numeric"), MJCF_FIELD(Custom, text, "text"));
}

}  // namespace mjcf
