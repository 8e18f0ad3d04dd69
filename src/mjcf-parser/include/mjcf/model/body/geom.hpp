/*
 * Holds one collision or visual shape with its contact, mass and pose attributes, each left unset
 * when not given. Reading goes through the table function and the shape words at the end;
 * apply_default then resolves a class, and validate applies the rules to whatever the members hold
 * when it is called. The shape itself is spread over several members, so the type alone does not
 * tell where its dimensions come from.
 */
#pragma once

// The `<geom>` element, including this system's `_hard`, `_bounciness` and
// `_erp` attributes.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

class DefaultMap;

// The values are written out but must stay contiguous from 0, because the word list at the end of
// the file is matched to them by position.
enum class GeomType : std::uint8_t {
    Plane = 0,
    HField = 1,
    Sphere = 2,
    Capsule = 3,
    Cylinder = 4,
    Box = 5,
    Ellipsoid = 6,
    Mesh = 7,
    Sdf = 8,
};

struct Geom {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    // Unset is not the same as Plane, although Plane is 0; test the optional before using the
    // value.
    std::optional<GeomType> type;
    std::optional<std::uint32_t> contype;
    std::optional<std::uint8_t> condim;
    std::optional<std::uint32_t> conaffinity;
    std::optional<std::string> mesh;
    std::optional<std::uint8_t> group;
    // A list because the number of dimensions varies. Through size3, "0.1 0.2" gives 0.1, 0.2, 0
    // and "1 2 3 4" gives 1, 2, 3.
    std::optional<std::vector<float>> size;
    std::optional<std::uint32_t> priority;
    std::optional<std::string> material;
    std::optional<std::array<float, 4>> rgba;
    // Like solref and solimp, a list of any length as far as the type goes, so check the count
    // before indexing.
    std::optional<std::vector<float>> friction;
    std::optional<float> mass;
    std::optional<float> density;
    std::optional<float> margin;
    std::optional<float> gap;
    // Two end points of three numbers each, held next to pos and the orientation members without
    // replacing them.
    std::optional<std::array<float, 6>> fromto;
    std::optional<std::array<float, 3>> pos;
    std::optional<std::array<float, 4>> quat;
    std::optional<std::array<float, 3>> euler;
    std::optional<std::array<float, 4>> axisangle;
    std::optional<std::array<float, 6>> xyaxes;
    std::optional<std::array<float, 3>> zaxis;
    std::optional<float> solmix;
    std::optional<std::vector<float>> solref;
    std::optional<std::vector<float>> solimp;
    std::optional<std::string> hfield;
    std::optional<bool> hard;
    std::optional<float> bounciness;
    std::optional<float> erp;
    std::string info;

    bool operator==(const Geom&) const = default;

    /// The first three numbers of `size`, zeros where it has fewer; numbers
    /// past the third are not read.
    std::array<float, 3> size3() const noexcept;
    /// Own `class`, else `inherited`, else the top class. Throws `ParseError`.
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
    /// The rules in order. Throws `ParseError`.
    void validate() const;
};

// The last three attributes before info have a leading underscore in the key but not in the
// member; without it in the key the attribute would not be matched.
constexpr auto mjcf_table(const Geom*) noexcept {
    return de_wrap::table<Geom>(
        "Geom", MJCF_FIELD(Geom, name, "@name"), MJCF_FIELD(Geom, class_, "@class"), MJCF_FIELD(Geom, type, "@type"),
        MJCF_FIELD(Geom, contype, "@contype"), MJCF_FIELD(Geom, condim, "@condim"),
        MJCF_FIELD(Geom, conaffinity, "@conaffinity"), MJCF_FIELD(Geom, mesh, "@mesh"),
        MJCF_FIELD(Geom, group, "@group"), MJCF_FIELD(Geom, size, "@size"), MJCF_FIELD(Geom, priority, "@priority"),
        MJCF_FIELD(Geom, material, "@material"), MJCF_FIELD(Geom, rgba, "@rgba"),
        MJCF_FIELD(Geom, friction, "@friction"), MJCF_FIELD(Geom, mass, "@mass"),
        MJCF_FIELD(Geom, density, "@density"), MJCF_FIELD(Geom, margin, "@margin"), MJCF_FIELD(Geom, gap, "@gap"),
        MJCF_FIELD(Geom, fromto, "@fromto"), MJCF_FIELD(Geom, pos, "@pos"), MJCF_FIELD(Geom, quat, "@quat"),
        MJCF_FIELD(Geom, euler, "@euler"), MJCF_FIELD(Geom, axisangle, "@axisangle"),
        MJCF_FIELD(Geom, xyaxes, "@xyaxes"), MJCF_FIELD(Geom, zaxis, "@zaxis"), MJCF_FIELD(Geom, solmix, "@solmix"),
        MJCF_FIELD(Geom, solref, "@solref"), MJCF_FIELD(Geom, solimp, "@solimp"),
        MJCF_FIELD(Geom, hfield, "@hfield"), MJCF_FIELD(Geom, hard, "@_hard"),
        MJCF_FIELD(Geom, bounciness, "@_bounciness"), MJCF_FIELD(Geom, erp, "@_erp"),
        MJCF_FIELD(Geom, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<GeomType> {
    // Entry i spells the enumerator of value i: "ellipsoid" is words[6] and Ellipsoid is 6.
    // Swapping two words would compile and silently exchange two shapes.
    static constexpr std::array<std::string_view, 9> words{"plane", "hfield",    "sphere", "capsule", "cylinder",
                                                           "box",   "ellipsoid", "mesh",   "sdf"};
};

}  // namespace mjcf::de_wrap
