#pragma once

// Giving every name of a world, and every reference to a name, a common
// prefix or suffix, so that two copies of one scene do not collide.
//
// Which fields of a record are names follows from its `VORRIK_FIELDS` list
// and its `name_form`: a field listed in `names` is renamed, one listed in
// `asset_names` is renamed only while asset names are not kept, one listed
// in `untouched` is left alone, and every other field holding described
// records (directly, optional, in lists, arrays, maps, variants or the
// variants of enumerations) is walked into. A name-keyed map listed as a
// name field has its keys renamed and, while asset names are not kept, its
// values walked into. A record
// with its own `modify_name_with_kind(kind, text, keep_asset_names)` member
// renames itself; records without a description are left as they are.

#include "tarquen_scene_descriptor/world.hpp"
#include "tarquen_scene_descriptor/tools/held.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarquen_scene_descriptor::tools::name {

namespace fields = vorrik_utils::fields;

enum class NameKind : std::uint8_t { Prefix, Suffix };

/// The roles of a record's fields for renaming; a name field holds a text,
/// an optional text, a list or array of texts, or an enumeration each of
/// whose variants wraps such a name field or nothing.
struct NameForm {
    std::array<std::string_view, 6> names{"name"};
    /// Names of assets and references to them.
    std::array<std::string_view, 4> asset_names{};
    std::array<std::string_view, 8> untouched{};
};

/// By default a record's field `name` is its only name.
template <class R>
inline constexpr NameForm name_form{};

template <>
inline constexpr NameForm name_form<multibody::geom::Geometry>{.asset_names = {"mesh", "hfield"}};
template <>
inline constexpr NameForm name_form<multibody::geom::GeomVisualAttrs>{.names = {}, .asset_names = {"material"}};
template <>
inline constexpr NameForm name_form<multibody::site::Site>{.asset_names = {"material"}};
template <>
inline constexpr NameForm name_form<visual::GaussianSplat>{.asset_names = {"asset"}};
/// The body a light turns toward is named inside its track mode.
template <>
inline constexpr NameForm name_form<visual::Light>{.names = {"name", "mode"}};
template <>
inline constexpr NameForm name_form<visual::Material>{.names = {"name", "texture_name"}};
template <>
inline constexpr NameForm name_form<visual::Layer>{.names = {"texture_name"}};
/// Every catalog key is a name; the skybox names a texture key.
template <>
inline constexpr NameForm name_form<assets::AssetSpecs>{
    .names = {"meshes", "materials", "textures", "skybox", "hfields", "gaussian_clouds"}};
template <>
inline constexpr NameForm name_form<visual::Camera>{.names = {"name", "track_target"}};
template <>
inline constexpr NameForm name_form<collision::CollisionIgnores>{.names = {"link_pairs"}};
template <>
inline constexpr NameForm name_form<actuator::Actuator>{.names = {"name", "target"}};
template <>
inline constexpr NameForm name_form<sensor::FrameSensor>{.names = {"name", "object_type", "ref_frame"}};
template <>
inline constexpr NameForm name_form<sensor::TouchSensor>{.names = {"name", "site"}};
template <>
inline constexpr NameForm name_form<sensor::JointSensor>{.names = {"name", "joint"}};
template <>
inline constexpr NameForm name_form<sensor::SubtreeSensor>{.names = {"name", "link"}};
template <>
inline constexpr NameForm name_form<sensor::LidarSensor>{.names = {"name", "site"}};
template <>
inline constexpr NameForm name_form<sensor::ContactMatch::GeomPair>{.names = {"value_0", "value_1"}};
template <>
inline constexpr NameForm name_form<sensor::ContactMatch::LinkPair>{.names = {"value_0", "value_1"}};
template <>
inline constexpr NameForm name_form<sensor::ContactMatch::SubtreePair>{.names = {"value_0", "value_1"}};
template <>
inline constexpr NameForm name_form<constraint::WeldConstraintType::LinkAnchor>{.names = {"link_a", "link_b"}};
template <>
inline constexpr NameForm name_form<constraint::WeldConstraintType::SitePair>{.names = {"site_a", "site_b"}};
template <>
inline constexpr NameForm name_form<constraint::ConnectConstraintType::LinkAnchor>{.names = {"link_a", "link_b"}};
template <>
inline constexpr NameForm name_form<constraint::ConnectConstraintType::SitePair>{.names = {"site_a", "site_b"}};
template <>
inline constexpr NameForm name_form<constraint::EqualityJoint>{.names = {"name", "joint_a", "joint_b"}};
template <>
inline constexpr NameForm name_form<tendon::JointTendonNode>{.names = {"joint_name"}};
/// The world's options, settings and plug-in instances keep their names;
/// its asset catalog is renamed with its references.
template <>
inline constexpr NameForm name_form<World>{
    .asset_names = {"assets"},
    .untouched = {"simulate_option", "visual", "free_camera", "statistic", "extension", "compile_options"}};

namespace detail {

template <std::size_t N>
constexpr bool listed(const std::array<std::string_view, N>& names, std::string_view field) {
    for (std::size_t i = 0; i < N; ++i) {
        if (!names[i].empty() && names[i] == field) return true;
    }
    return false;
}

inline void rename_text(std::string& text, NameKind kind, std::string_view affix) {
    if (kind == NameKind::Prefix) {
        text.insert(0, affix);
    } else {
        text.append(affix);
    }
}

/// An enumeration whose variants carry data.
template <class T>
concept DataEnum = HasEnumForm<T> && requires(T& value) { value.value.index(); };

template <class T>
constexpr bool holds_texts();

/// Every variant wraps names or nothing.
template <class... Variants>
constexpr bool variants_hold_texts(const std::variant<Variants...>*) {
    const auto wraps_texts = []<class V>(const V*) {
        if constexpr (std::is_empty_v<V>) {
            return true;
        } else if constexpr (requires(V& variant) { variant.value; }) {
            return holds_texts<decltype(V::value)>();
        } else {
            return false;
        }
    };
    return (wraps_texts(static_cast<const Variants*>(nullptr)) && ...);
}

/// A text, an optional, list or array of texts, or an enumeration of them.
template <class T>
constexpr bool holds_texts() {
    if constexpr (std::is_same_v<T, std::string>) {
        return true;
    } else if constexpr (DataEnum<T>) {
        return variants_hold_texts(static_cast<const decltype(T::value)*>(nullptr));
    } else if constexpr (held::Holder<T> && requires { typename T::value_type; }) {
        return holds_texts<typename T::value_type>();
    } else {
        return false;
    }
}

/// A map whose keys are names.
template <class T>
concept NameKeyedMap = requires { held::Kind<T>::map; } && std::is_same_v<typename T::key_type, std::string>;

/// A name field: renames the texts it holds.
template <class T>
void rename_names(T& value, NameKind kind, std::string_view affix) {
    if constexpr (std::is_same_v<T, std::string>) {
        rename_text(value, kind, affix);
    } else if constexpr (DataEnum<T>) {
        std::visit(
            [&](auto& variant) {
                if constexpr (!std::is_empty_v<std::remove_cvref_t<decltype(variant)>>) {
                    rename_names(variant.value, kind, affix);
                }
            },
            value.value);
    } else {
        held::for_each_held(value, [&](auto& item) { rename_names(item, kind, affix); });
    }
}

/// Any other field: walks into the described records it holds.
template <class T>
void walk(T& value, NameKind kind, std::string_view affix, bool keep_asset_names);

/// Rekeys the entries in place: no value is copied, and distinct keys stay
/// distinct under one affix.
template <NameKeyedMap M>
void rename_keys(M& map, NameKind kind, std::string_view affix) {
    M renamed;
    while (!map.empty()) {
        auto entry = map.extract(map.begin());
        rename_text(entry.key(), kind, affix);
        renamed.insert(std::move(entry));
    }
    map = std::move(renamed);
}

/// Field `I` of R by its role, decided while compiling.
template <class R, std::size_t I>
void walk_field(R& record, NameKind kind, std::string_view affix, bool keep_asset_names) {
    constexpr auto field = std::get<I>(fields::fields_of<R>());
    constexpr bool asset = listed(name_form<R>.asset_names, field.name);
    using M = typename decltype(field)::member_type;
    auto& member = field.of(record);
    if constexpr (listed(name_form<R>.untouched, field.name)) {
        return;
    } else if constexpr (asset || listed(name_form<R>.names, field.name)) {
        if (asset && keep_asset_names) return;
        if constexpr (holds_texts<M>()) {
            rename_names(member, kind, affix);
        } else if constexpr (NameKeyedMap<M>) {
            // Kept asset names leave the catalog's entries as they are.
            rename_keys(member, kind, affix);
            if (!keep_asset_names) walk(member, kind, affix, keep_asset_names);
        } else {
            walk(member, kind, affix, keep_asset_names);
        }
    } else {
        walk(member, kind, affix, keep_asset_names);
    }
}

template <fields::Described R, std::size_t... I>
void walk_fields(R& record, NameKind kind, std::string_view affix, bool keep_asset_names, std::index_sequence<I...>) {
    (walk_field<R, I>(record, kind, affix, keep_asset_names), ...);
}

template <fields::Described R>
void walk_record(R& record, NameKind kind, std::string_view affix, bool keep_asset_names) {
    walk_fields(record, kind, affix, keep_asset_names, std::make_index_sequence<fields::field_count<R>>());
}

template <class T>
void walk(T& value, NameKind kind, std::string_view affix, bool keep_asset_names) {
    if constexpr (requires { value.modify_name_with_kind(kind, affix, keep_asset_names); }) {
        value.modify_name_with_kind(kind, affix, keep_asset_names);
    } else if constexpr (fields::Described<T>) {
        walk_record(value, kind, affix, keep_asset_names);
    } else if constexpr (DataEnum<T>) {
        walk(value.value, kind, affix, keep_asset_names);
    } else if constexpr (held::Holder<T>) {
        held::for_each_held(value, [&](auto& item) { walk(item, kind, affix, keep_asset_names); });
    }
}

}  // namespace detail

/// Puts `text` in front of (`Prefix`) or behind (`Suffix`) every name of
/// `value` and every reference to one, joined without separator; absent
/// names stay absent. With `keep_asset_names` the asset catalog and the
/// references to it are left alone. No uniqueness is checked.
template <class T>
void modify_name_with_kind(T& value, NameKind kind, std::string_view text, bool keep_asset_names) {
    if constexpr (std::is_same_v<T, std::string>) {
        detail::rename_text(value, kind, text);
    } else {
        detail::walk(value, kind, text, keep_asset_names);
    }
}

// Compiled once, in the library, for the records callers rename.
#define TSD_RENAMED_RECORDS(X) \
    X(World) X(sensor::SensorSet) X(constraint::EqualityConstraintSet) X(actuator::Actuator) X(tendon::TendonSet)
#define TSD_RENAMED_ELSEWHERE(T) extern template void modify_name_with_kind<T>(T&, NameKind, std::string_view, bool);
TSD_RENAMED_RECORDS(TSD_RENAMED_ELSEWHERE)
#undef TSD_RENAMED_ELSEWHERE

}  // namespace tarquen_scene_descriptor::tools::name
