/*
 * Defines the records for sensor elements, the enums they use and the keyword lists that spell
 * those enums in XML. Each record has an mjcf_table overload that binds fields to keys and marks
 * the required ones, and a validate for rules that the field types can't express. Families whose
 * sensors name a single target share one template, with the record name and the key as template
 * arguments. Records refer to bodies, sites, geoms and assets by name only, so looking those names
 * up is left to code outside them.
 */
#pragma once

// The records of the sensor elements: five single-target families, the
// geom-pair and frame families, the contact sensor and the lidar sensor.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/values.hpp"
#include "mjcf/kind_name.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

using SensorUsers = std::vector<std::uint32_t>;

/// A sensor naming one target by the attribute `Key` ("@site", ...).
template <KindName Record, KindName Key>
struct SensorTarget {
    // One field name serves all five families; the XML key it is read from comes from the Key
    // argument, for example "@site" for SensorSite and "@joint" for SensorJoint.
    std::string target;
    std::optional<std::string> name;
    std::optional<float> noise;
    std::optional<float> cutoff;
    // Not optional, unlike its neighbours, so an absent list and an empty one look the same here.
    SensorUsers user;
    std::string info;

    bool operator==(const SensorTarget&) const = default;

    /// Empty target, then negative noise, then negative cutoff. Throws
    /// `ParseError`.
    void validate() const;
};

// The strings are part of the type, so SensorSite and SensorBody are distinct types despite equal
// fields, and a list of one can't take the other. This single overload deduces both strings and
// builds the table for every instantiation.
template <KindName Record, KindName Key>
constexpr auto mjcf_table(const SensorTarget<Record, Key>*) noexcept {
    using R = SensorTarget<Record, Key>;
    return de_wrap::table<R>(Record.view(), MJCF_REQUIRED_FIELD(R, target, Key.view()), MJCF_FIELD(R, name, "@name"),
                             MJCF_FIELD(R, noise, "@noise"), MJCF_FIELD(R, cutoff, "@cutoff"),
                             MJCF_FIELD(R, user, "@user"), MJCF_FIELD(R, info, "@__info"));
}

using SensorSite = SensorTarget<"SensorSite", "@site">;
using SensorBody = SensorTarget<"SensorBody", "@body">;
using SensorTendon = SensorTarget<"SensorTendon", "@tendon">;
using SensorJoint = SensorTarget<"SensorJoint", "@joint">;
using SensorActuator = SensorTarget<"SensorActuator", "@actuator">;

// Each of the two objects may be given as a geom or as a body, so geom1 with body2 names one of
// each. All four fields are optional because the table alone can't state that choice.
struct SensorGeom {
    std::optional<std::string> geom1;
    std::optional<std::string> geom2;
    std::optional<std::string> body1;
    std::optional<std::string> body2;
    std::optional<std::string> name;
    std::optional<float> noise;
    std::optional<float> cutoff;
    SensorUsers user;
    std::string info;

    bool operator==(const SensorGeom&) const = default;

    /// Noise and cutoff first, then one name per object. Throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const SensorGeom*) noexcept {
    using R = SensorGeom;
    return de_wrap::table<R>("SensorGeom", MJCF_FIELD(R, geom1, "@geom1"), MJCF_FIELD(R, geom2, "@geom2"),
                             MJCF_FIELD(R, body1, "@body1"), MJCF_FIELD(R, body2, "@body2"),
                             MJCF_FIELD(R, name, "@name"), MJCF_FIELD(R, noise, "@noise"),
                             MJCF_FIELD(R, cutoff, "@cutoff"), MJCF_FIELD(R, user, "@user"),
                             MJCF_FIELD(R, info, "@__info"));
}

// The values double as positions in Keywords<ObjectType>::words, so a new enumerator needs its
// word at the same index.
enum class ObjectType : std::uint8_t { Body = 0, Xbody = 1, Geom = 2, Site = 3, Camera = 4 };

struct SensorFrame {
    // The initializer gives a default-constructed record a defined value; it is not a fallback for
    // the XML, since the table marks "@objtype" as required.
    ObjectType object_type = ObjectType::Body;
    std::string object_name;
    // Type and name of the reference are separate optionals, so the record can hold one without
    // the other.
    std::optional<ObjectType> ref_type;
    std::optional<std::string> ref_name;
    std::optional<std::string> name;
    std::optional<float> noise;
    std::optional<float> cutoff;
    // Named users here but still read from the key "@user", as in the other records.
    SensorUsers users;
    std::string info;

    bool operator==(const SensorFrame&) const = default;

    /// Throws `ParseError`.
    void validate() const;
    /// "SensorFrame { object_type: Body, ... }".
    std::string debug() const;
};

constexpr auto mjcf_table(const SensorFrame*) noexcept {
    using R = SensorFrame;
    return de_wrap::table<R>("SensorFrame", MJCF_REQUIRED_FIELD(R, object_type, "@objtype"),
                             MJCF_REQUIRED_FIELD(R, object_name, "@objname"), MJCF_FIELD(R, ref_type, "@reftype"),
                             MJCF_FIELD(R, ref_name, "@refname"), MJCF_FIELD(R, name, "@name"),
                             MJCF_FIELD(R, noise, "@noise"), MJCF_FIELD(R, cutoff, "@cutoff"),
                             MJCF_FIELD(R, users, "@user"), MJCF_FIELD(R, info, "@__info"));
}

// Without explicit values the enumerators count from zero, Found = 0 to Tangent = 6, and the
// keyword list follows the same order.
enum class ContactSensorData : std::uint8_t { Found, Force, Torque, Dist, Pos, Normal, Tangent };
enum class ContactSensorReduce : std::uint8_t { None, Mindist, Maxforce, Netforce };

/// The most contacts one contact sensor may report: counts from a file never
/// size an allocation beyond it.
inline constexpr std::uint64_t kMaxContactSensorNum = std::uint64_t{1} << 20;

struct SensorContact {
    std::optional<std::string> name;
    std::optional<std::string> geom1;
    std::optional<std::string> geom2;
    std::optional<std::string> body1;
    std::optional<std::string> body2;
    std::optional<std::string> subtree1;
    std::optional<std::string> subtree2;
    std::optional<std::string> site;
    // The wide type can hold a count far above the limit, so the bound of 1 << 20, or 1048576,
    // must be checked by validate before num sizes anything.
    std::optional<std::uint64_t> num;
    // The optional around the vector keeps an absent attribute apart from one that holds an empty
    // list.
    std::optional<std::vector<ContactSensorData>> data;
    std::optional<ContactSensorReduce> reduce;
    std::string info;

    bool operator==(const SensorContact&) const = default;

    /// The match rules, then the bound on `num`. Throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const SensorContact*) noexcept {
    using R = SensorContact;
    return de_wrap::table<R>("SensorContact", MJCF_FIELD(R, name, "@name"), MJCF_FIELD(R, geom1, "@geom1"),
                             MJCF_FIELD(R, geom2, "@geom2"), MJCF_FIELD(R, body1, "@body1"),
                             MJCF_FIELD(R, body2, "@body2"), MJCF_FIELD(R, subtree1, "@subtree1"),
                             MJCF_FIELD(R, subtree2, "@subtree2"), MJCF_FIELD(R, site, "@site"),
                             MJCF_FIELD(R, num, "@num"), MJCF_FIELD(R, data, "@data"),
                             MJCF_FIELD(R, reduce, "@reduce"), MJCF_FIELD(R, info, "@__info"));
}

enum class LidarExclude : std::uint8_t { None = 0, ParentBody = 1, ParentSubtree = 2 };

// Both asset and site are required, while exclude and hz stay unset when not written, so code that
// uses them must handle the unset case.
struct SensorLidar {
    std::optional<std::string> name;
    std::string asset;
    std::string site;
    std::optional<LidarExclude> exclude;
    std::optional<float> hz;
    std::string info;

    bool operator==(const SensorLidar&) const = default;

    /// Throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const SensorLidar*) noexcept {
    using R = SensorLidar;
    return de_wrap::table<R>("SensorLidar", MJCF_FIELD(R, name, "@name"), MJCF_REQUIRED_FIELD(R, asset, "@asset"),
                             MJCF_REQUIRED_FIELD(R, site, "@site"), MJCF_FIELD(R, exclude, "@exclude"),
                             MJCF_FIELD(R, hz, "@hz"), MJCF_FIELD(R, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<ObjectType> {
    // The position in this array is the only link between a word and its enumerator: words[3] is
    // "site" and Site is 3. Reordering one side alone would silently change the meaning of
    // documents.
    static constexpr std::array<std::string_view, 5> words{"body", "xbody", "geom", "site", "camera"};
};

template <>
struct Keywords<ContactSensorData> {
    // Seven words for seven enumerators; "dist" at index 3 matches Dist, the fourth enumerator
    // counted from zero.
    static constexpr std::array<std::string_view, 7> words{"found", "force",  "torque", "dist",
                                                           "pos",   "normal", "tangent"};
};

template <>
struct Keywords<ContactSensorReduce> {
    static constexpr std::array<std::string_view, 4> words{"none", "mindist", "maxforce", "netforce"};
};

template <>
struct Keywords<LidarExclude> {
    // Words are a single lowercase run, so ParentBody is written "parentbody", without a
    // separator.
    static constexpr std::array<std::string_view, 3> words{"none", "parentbody", "parentsubtree"};
};

}  // namespace mjcf::de_wrap
