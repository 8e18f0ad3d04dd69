/*
 * Plain data records with their field lists and file forms; nothing here opens an included path or
 * merges its contents into the world.
 */
#pragma once

// The top record of a scene file: a world and the further scene files
// placed into it.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/world.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor {

struct Include {
    std::filesystem::path path;
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    /// Used as written, without normalising.
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    std::optional<std::string> name;
    // This switch and the three below start false, so an include takes on such settings only where
    // they are turned on.
    bool use_visual = false;
    bool use_compile_options = false;
    bool use_simulate_option = false;
    bool use_statistics = false;
};
// Code that walks records through their field lists sees only what is listed here, so a new member
// has to be added too.
VORRIK_FIELDS(Include, path, position, orientation, name, use_visual, use_compile_options, use_simulate_option,
              use_statistics)
constexpr RecordForm tsd_record_form(const Include*) {
    // `path` and `name` are not listed as defaulted; an absent `name` is held by its optional.
    return {.name = "Include",
            .defaulted = {"position", "orientation", "use_visual", "use_compile_options", "use_simulate_option",
                          "use_statistics"}};
}

struct TsdX {
    std::vector<Include> includes;
    World tsd;
};
VORRIK_FIELDS(TsdX, includes, tsd)
constexpr RecordForm tsd_record_form(const TsdX*) { return {.name = "TsdX"}; }

}  // namespace tarquen_scene_descriptor
