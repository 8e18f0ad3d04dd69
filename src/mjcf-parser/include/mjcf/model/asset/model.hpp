#pragma once

// The `<model>` asset: another MJCF file to attach, registered under its
// name for `<attach>`.

#include "mjcf/de_wrap/table.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace mjcf {

struct Model {
    std::optional<std::string> name;
    std::string file;
    std::string info;

    /// The path's bytes as they are.
    void set_file(const std::filesystem::path& path) { file = path.native(); }
};

constexpr auto mjcf_table(const Model*) noexcept {
    return de_wrap::table<Model>("Model", MJCF_FIELD(Model, name, "@name"), MJCF_REQUIRED_FIELD(Model, file, "@file"),
                                 MJCF_FIELD(Model, info, "@__info"));
}

}  // namespace mjcf
