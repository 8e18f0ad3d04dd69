#pragma once

// Values of attributes and metadata fields: one kind tag and the payload in
// the storage that kind uses. Scalars and tuples are flattened: a `Vec3fVec`
// of n elements holds 3n reals, a `Matrix4d` 16 reals row by row.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace usd_reader {

enum class ValueKind : std::uint8_t {
    None, Bool, BoolVec, Uchar, UcharVec, Int, IntVec, Uint, UintVec, Int64, Int64Vec, Uint64, Uint64Vec,
    Half, HalfVec, Float, FloatVec, Double, DoubleVec, String, StringVec, Token, TokenVec, AssetPath,
    AssetPathVec, Quath, Quatf, Quatd, QuathVec, QuatfVec, QuatdVec, Vec2h, Vec2f, Vec2d, Vec2i, Vec2hVec,
    Vec2fVec, Vec2dVec, Vec2iVec, Vec3h, Vec3f, Vec3d, Vec3i, Vec3hVec, Vec3fVec, Vec3dVec, Vec3iVec, Vec4h,
    Vec4f, Vec4d, Vec4i, Vec4hVec, Vec4fVec, Vec4dVec, Vec4iVec, Matrix2d, Matrix3d, Matrix4d, Matrix2dVec,
    Matrix3dVec, Matrix4dVec, Specifier, Permission, Variability, Dictionary, TokenListOp, StringListOp,
    PathListOp, ReferenceListOp, IntListOp, Int64ListOp, UIntListOp, UInt64ListOp, PayloadListOp, Payload,
    PathVec, Relocates, VariantSelectionMap, TimeSamples, LayerOffsetVec, ValueBlock, Value, ValueVec,
    UnregisteredValue, UnregisteredValueListOp, TimeCode, TimeCodeVec, PathExpression,
};

/// The kind's name, as messages show it ("Vec3f", "ValueBlock").
std::string_view kind_name(ValueKind kind);

/// Where a kind keeps its numbers.
enum class Storage : std::uint8_t { Nothing, Ints, Halves, Reals, Texts, Assets, Dictionary, ListOp };

struct KindShape {
    Storage storage = Storage::Nothing;
    std::size_t components = 0;  // numbers per element
    bool array = false;
};
KindShape kind_shape(ValueKind kind);

/// An `@path@` value: the authored text and, once the stage has looked at
/// it, the evaluated and resolved forms.
struct AssetPath {
    std::string authored;
    std::optional<std::string> evaluated;
    std::optional<std::string> resolved;
    bool operator==(const AssetPath&) const = default;
};

/// IEEE binary16 conversions (round to nearest even).
std::uint16_t float_to_half(float value);
float half_to_float(std::uint16_t half);

struct Value;
using Dictionary = std::vector<std::pair<std::string, Value>>;

/// A reference or payload: an asset (empty for an internal arc) and a prim
/// path (empty when the target's default prim is meant).
struct Reference {
    std::string asset;
    std::string prim_path;
    bool operator==(const Reference&) const = default;
};

/// A list edit: an explicit list replaces what is below it; otherwise the
/// deleted items go, prepended ones move to the front and appended ones to
/// the end. `add` is the older form of append that keeps existing places.
template <class T>
struct ListOp {
    std::optional<std::vector<T>> explicit_items;
    std::vector<T> prepended;
    std::vector<T> appended;
    std::vector<T> added;
    std::vector<T> deleted;
    std::vector<T> ordered;

    bool empty() const {
        return !explicit_items && prepended.empty() && appended.empty() && added.empty() && deleted.empty();
    }
    /// Applies this edit to the list composed from the weaker opinions.
    void apply(std::vector<T>& list) const;
};

using TextListOp = ListOp<std::string>;
using ReferenceListOp = ListOp<Reference>;

struct Value {
    ValueKind kind = ValueKind::None;
    std::vector<std::int64_t> ints;  // unsigned 64-bit values keep their bits
    std::vector<std::uint16_t> halves;
    std::vector<double> reals;       // 32-bit kinds hold values rounded to float
    std::vector<std::string> texts;
    std::vector<AssetPath> assets;
    std::shared_ptr<const Dictionary> dictionary;
    std::shared_ptr<const TextListOp> text_list_op;
    std::shared_ptr<const ReferenceListOp> reference_list_op;

    bool is_array() const { return kind_shape(kind).array; }
    /// Number of elements of an array (1 for a scalar, 0 for no payload).
    std::size_t element_count() const;
};

/// The text of a `Token` or `String` value, or none.
std::optional<std::string> token_or_string(const std::optional<Value>& value);

/// "Kind(contents)", the text messages embed for a value.
std::string debug_text(const Value& value);

template <class T>
void ListOp<T>::apply(std::vector<T>& list) const {
    if (explicit_items) {
        list = *explicit_items;
        return;
    }
    auto erase = [&](const T& item) { std::erase(list, item); };
    for (const auto& item : deleted) erase(item);
    for (const auto& item : added)
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    for (const auto& item : prepended) erase(item);
    list.insert(list.begin(), prepended.begin(), prepended.end());
    for (const auto& item : appended) erase(item);
    list.insert(list.end(), appended.begin(), appended.end());
}

}  // namespace usd_reader

namespace usd_reader {

/// The kinds a declared type name gives to a value and to an array of it
/// ("color3f" → Vec3f and Vec3fVec); none for an unknown name.
struct TypeKinds {
    ValueKind scalar;
    ValueKind array;
};
std::optional<TypeKinds> kinds_of_type_name(std::string_view type_name);

}  // namespace usd_reader
