#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>

namespace tarquen_scene_descriptor::visual {

/// "Color must be in the range 0.0..=1.0:[r, g, b, a]".
class ColorRangeError : public vorrik_utils::Error {
public:
    using Error::Error;
};

/// Red, green, blue, alpha; written in files as the four numbers alone and
/// read there without a range check.
struct Color {
    std::array<float, 4> rgba{};

    /// Throws `ColorRangeError` unless every component lies in [0, 1].
    static Color make(const std::array<float, 4>& rgba);

    friend bool operator==(const Color&, const Color&) = default;
};
VORRIK_FIELDS(Color, rgba)
constexpr RecordForm tsd_record_form(const Color*) { return {.name = "Color", .newtype = true}; }

}  // namespace tarquen_scene_descriptor::visual
