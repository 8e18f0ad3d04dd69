#pragma once

// The lidar: a table of beams cast from a site, each reporting what it hits
// within `cutoff`. Angles are in degrees; the model compiler flattens the
// pattern into its beam table.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::sensor {

struct LidarPattern {
    /// `hscan` columns over `hrange` by `vscan` rows over `vrange`, each
    /// range (start, end); an absent `hscan` comes from the sensor's
    /// `reportrate`.
    struct Grid {
        std::optional<std::uint64_t> hscan;
        std::uint64_t vscan = 0;
        std::array<float, 2> hrange{};
        std::array<float, 2> vrange{};
        friend bool operator==(const Grid&, const Grid&) = default;
    };
    /// One ring per elevation, each swept with `hscan` columns over `hrange`.
    struct Rings {
        std::vector<float> elevations;
        std::optional<std::uint64_t> hscan;
        std::array<float, 2> hrange{};
        friend bool operator==(const Rings&, const Rings&) = default;
    };
    /// (azimuth, elevation) per beam, in the order given.
    struct Explicit {
        std::vector<std::array<float, 2>> beams;
        friend bool operator==(const Explicit&, const Explicit&) = default;
    };

    std::variant<Grid, Rings, Explicit> value{Grid{}};

    friend bool operator==(const LidarPattern&, const LidarPattern&) = default;
};
constexpr EnumForm<3> tsd_enum_form(const LidarPattern*) { return {"LidarPattern", {"Grid", "Rings", "Explicit"}}; }
VORRIK_FIELDS(LidarPattern::Grid, hscan, vscan, hrange, vrange)
constexpr RecordForm tsd_record_form(const LidarPattern::Grid*) { return {.name = "LidarPattern::Grid", .variant = true}; }
VORRIK_FIELDS(LidarPattern::Rings, elevations, hscan, hrange)
constexpr RecordForm tsd_record_form(const LidarPattern::Rings*) { return {.name = "LidarPattern::Rings", .variant = true}; }
VORRIK_FIELDS(LidarPattern::Explicit, beams)
constexpr RecordForm tsd_record_form(const LidarPattern::Explicit*) {
    return {.name = "LidarPattern::Explicit", .variant = true};
}

/// Colliders the beams ignore so that a lidar never sees its own mount: none,
/// those on the site's link, or those on its whole subtree. Kept apart from
/// the contact-filter masks.
enum class LidarExclude : std::uint8_t { None_, ParentBody, ParentSubtree };
constexpr EnumForm<3> tsd_enum_form(const LidarExclude*) { return {"LidarExclude", {"none", "parentbody", "parentsubtree"}}; }

/// The most beams one scan may hold: the count sizes the scan buffers.
inline constexpr std::uint64_t kMaxLidarBeams = std::uint64_t{1} << 20;

struct LidarSensor {
    std::optional<std::string> name;
    /// The site whose frame is the lidar frame.
    std::string site;
    float cutoff = 100.0f;
    /// One beam at azimuth 0 and elevation 0.
    LidarPattern pattern{LidarPattern::Grid{1, 1, {0.0f, 0.0f}, {0.0f, 0.0f}}};
    LidarExclude exclude = LidarExclude::ParentBody;
    /// Columns per second in place of the pattern's `hscan`; needs `hz`.
    std::optional<float> reportrate;
    /// Absent: a full snapshot every step. n: one frame spread over 1/n s.
    std::optional<float> hz;

    /// Empty, or the text of the first broken rule on the counts and rates:
    /// positive counts, at most `kMaxLidarBeams` beams, positive finite
    /// rates, and a column count from exactly one of `hscan` and
    /// `reportrate` / `hz` (rounded) for grids and rings.
    std::optional<std::string> validate() const;
    /// Beams per frame; only for a record that `validate` accepts.
    std::uint64_t beam_count() const;

    friend bool operator==(const LidarSensor&, const LidarSensor&) = default;
};
VORRIK_FIELDS(LidarSensor, name, site, cutoff, pattern, exclude, reportrate, hz)
constexpr RecordForm tsd_record_form(const LidarSensor*) {
    return {.name = "LidarSensor", .defaulted = {"pattern", "exclude", "reportrate", "hz"}};
}

/// The per-beam outputs a low-level raycast sensor writes, ray by ray in
/// this order: the hit distance (-1 for no hit), the hit point and the hit
/// normal (zeros for no hit). No scene file holds it.
struct LidarReturns {
    bool distance = true;
    bool point = false;
    bool normal = false;

    friend bool operator==(const LidarReturns&, const LidarReturns&) = default;
};
VORRIK_FIELDS(LidarReturns, distance, point, normal)
constexpr RecordForm tsd_record_form(const LidarReturns*) { return {.name = "LidarReturns"}; }

}  // namespace tarquen_scene_descriptor::sensor
