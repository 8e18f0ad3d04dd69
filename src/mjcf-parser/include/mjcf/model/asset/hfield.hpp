#pragma once

// The `<hfield>` asset: a grid of elevations from a file or given inline.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mjcf {

struct HField {
    std::optional<std::string> name;
    std::optional<std::string> content_type;
    std::optional<std::string> file;
    std::optional<std::uint32_t> nrow;
    std::optional<std::uint32_t> ncol;
    std::optional<std::vector<float>> elevation;
    std::array<float, 4> size{};
    std::string info;

    /// `name` when set (empty included), else the file stem, else empty.
    /// Throws "invalid file {}".
    std::string name_or_stem() const;
    /// Throws `ParseError::InvalidModel` with the first failing rule.
    void validate() const;
    /// The path's bytes as they are.
    void set_file(const std::filesystem::path& path);
};

constexpr auto mjcf_table(const HField*) noexcept {
    return de_wrap::table<HField>("HField", MJCF_FIELD(HField, name, "@name"),
                                  MJCF_FIELD(HField, content_type, "@content_type"), MJCF_FIELD(HField, file, "@file"),
                                  MJCF_FIELD(HField, nrow, "@nrow"), MJCF_FIELD(HField, ncol, "@ncol"),
                                  MJCF_FIELD(HField, elevation, "@elevation"),
                                  MJCF_REQUIRED_FIELD(HField, size, "@size"), MJCF_FIELD(HField, info, "@__info"));
}

}  // namespace mjcf
