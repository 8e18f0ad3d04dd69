#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <optional>
#include <string>

namespace tarquen_scene_descriptor::visual {

/// A reflection probe; only `texture` may be absent from a file.
struct Probe {
    /// The texture that supplies the reflections.
    std::optional<std::string> texture;
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    /// Extents of the probe's box.
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};

    friend bool operator==(const Probe&, const Probe&) = default;
};
VORRIK_FIELDS(Probe, texture, position, scale)
constexpr RecordForm tsd_record_form(const Probe*) { return {.name = "Probe"}; }

}  // namespace tarquen_scene_descriptor::visual
