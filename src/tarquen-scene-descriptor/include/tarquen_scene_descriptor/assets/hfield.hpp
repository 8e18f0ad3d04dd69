#pragma once

// Height-field assets: a grid of height samples, its extent and its source.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::assets {

struct HFieldSourceType {
    /// `content_type` is carried along as the source description gave it.
    struct Path {
        std::filesystem::path path;
        std::optional<std::string> content_type;
        friend bool operator==(const Path&, const Path&) = default;
    };
    /// Samples row by row: row 0 on the -Y side, columns toward +X.
    struct Buffer {
        std::vector<float> hfield;
        std::string name;
        friend bool operator==(const Buffer&, const Buffer&) = default;
    };

    std::variant<Path, Buffer> value{Buffer{}};

    friend bool operator==(const HFieldSourceType&, const HFieldSourceType&) = default;
};
constexpr EnumForm<2> tsd_enum_form(const HFieldSourceType*) { return {"HFieldSourceType", {"Path", "Buffer"}}; }
VORRIK_FIELDS(HFieldSourceType::Path, path, content_type)
constexpr RecordForm tsd_record_form(const HFieldSourceType::Path*) {
    return {.name = "HFieldSourceType::Path", .variant = true};
}
VORRIK_FIELDS(HFieldSourceType::Buffer, hfield, name)
constexpr RecordForm tsd_record_form(const HFieldSourceType::Buffer*) {
    return {.name = "HFieldSourceType::Buffer", .variant = true};
}

/// Every field is required in files; the values here are those of a new
/// record built in memory.
struct HFieldSource {
    std::uint64_t ncol = 0;
    std::uint64_t nrow = 0;
    /// World-space extent along X and Y.
    std::array<float, 2> size{1.0f, 1.0f};
    float height_scale = 1.0f;
    HFieldSourceType source_type;

    /// Empty, or why an in-memory source does not hold `nrow` × `ncol`
    /// samples; a file source is checked when it is loaded.
    std::optional<std::string> validate(std::string_view key) const;

    friend bool operator==(const HFieldSource&, const HFieldSource&) = default;
};
VORRIK_FIELDS(HFieldSource, ncol, nrow, size, height_scale, source_type)
constexpr RecordForm tsd_record_form(const HFieldSource*) { return {.name = "HFieldSource"}; }

}  // namespace tarquen_scene_descriptor::assets
