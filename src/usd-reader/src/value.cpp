/*
 * Turns values tagged with a ValueKind into debug text, converts between float and half bit
 * patterns, and maps type names to kinds. kind_shape is the hub: it tells which member of a Value
 * holds the data, how many numbers make one element and whether the kind is an array.
 * Value::element_count divides by that component count, and debug_text uses both to choose and
 * bound what it prints, formatting one element at a time. Names come from a table indexed by
 * enumerator, so a new kind needs an entry there and, if it carries printable data, a case in
 * kind_shape.
 */
#include "usd_reader/value.hpp"

#include "vorrik_utils/format.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <fmt/format.h>
#include <tuple>

namespace usd_reader {
namespace {

// Indexed directly by the enumerator's value, so the order must follow ValueKind exactly. The
// spelling matters too: real_text reads a name's suffix to pick its precision.
constexpr std::array<std::string_view, 88> kind_names = {
    "None", "Bool", "BoolVec", "Uchar", "UcharVec", "Int", "IntVec", "Uint", "UintVec", "Int64", "Int64Vec",
    "Uint64", "Uint64Vec", "Half", "HalfVec", "Float", "FloatVec", "Double", "DoubleVec", "String", "StringVec",
    "Token", "TokenVec", "AssetPath", "AssetPathVec", "Quath", "Quatf", "Quatd", "QuathVec", "QuatfVec",
    "QuatdVec", "Vec2h", "Vec2f", "Vec2d", "Vec2i", "Vec2hVec", "Vec2fVec", "Vec2dVec", "Vec2iVec", "Vec3h",
    "Vec3f", "Vec3d", "Vec3i", "Vec3hVec", "Vec3fVec", "Vec3dVec", "Vec3iVec", "Vec4h", "Vec4f", "Vec4d",
    "Vec4i", "Vec4hVec", "Vec4fVec", "Vec4dVec", "Vec4iVec", "Matrix2d", "Matrix3d", "Matrix4d", "Matrix2dVec",
    "Matrix3dVec", "Matrix4dVec", "Specifier", "Permission", "Variability", "Dictionary", "TokenListOp",
    "StringListOp", "PathListOp", "ReferenceListOp", "IntListOp", "Int64ListOp", "UIntListOp", "UInt64ListOp",
    "PayloadListOp", "Payload", "PathVec", "Relocates", "VariantSelectionMap", "TimeSamples", "LayerOffsetVec",
    "ValueBlock", "Value", "ValueVec", "UnregisteredValue", "UnregisteredValueListOp", "TimeCode", "TimeCodeVec",
    "PathExpression",
};
// Ties the table's length to the last enumerator. Only the count is checked; two swapped names
// would still compile and mislabel both kinds.
static_assert(static_cast<std::size_t>(ValueKind::PathExpression) + 1 == kind_names.size());

bool is_unsigned(ValueKind kind) {
    return kind == ValueKind::Uint || kind == ValueKind::UintVec || kind == ValueKind::Uint64 ||
           kind == ValueKind::Uint64Vec;
}

bool is_bool(ValueKind kind) { return kind == ValueKind::Bool || kind == ValueKind::BoolVec; }

// Single-precision kinds are narrowed back before formatting: 0.1f widened to double is
// 0.10000000149011612, and the cast recovers the original float. The suffix tests catch names such
// as Vec3f and QuatfVec; Float and FloatVec do not end that way and are listed explicitly.
std::string real_text(ValueKind kind, double value) {
    const auto name = kind_name(kind);
    const bool single = kind == ValueKind::Float || kind == ValueKind::FloatVec || name.ends_with('f') ||
                        name.ends_with("fVec");
    return single ? vorrik_utils::format::debug_f32(static_cast<float>(value)) : vorrik_utils::format::debug_f64(value);
}

// Components lie flat, one element after another: element 1 of a three-component kind reads
// indices 3, 4 and 5 and prints as a parenthesised tuple. Nothing is range-checked here, so the
// caller must keep element below element_count().
std::string element_text(const Value& value, std::size_t element, std::size_t components) {
    auto one = [&](std::size_t i) -> std::string {
        switch (kind_shape(value.kind).storage) {
        case Storage::Ints:
            if (is_bool(value.kind)) return value.ints[i] ? "true" : "false";
            // The cast wraps modulo 2^64, so a stored -1 prints as 18446744073709551615 for an
            // unsigned kind.
            if (is_unsigned(value.kind)) return fmt::format("{}", static_cast<std::uint64_t>(value.ints[i]));
            return fmt::format("{}", value.ints[i]);
        case Storage::Halves: return vorrik_utils::format::debug_f32(half_to_float(value.halves[i]));
        case Storage::Reals: return real_text(value.kind, value.reals[i]);
        case Storage::Texts: return vorrik_utils::format::quoted(value.texts[i]);
        case Storage::Assets: return "@" + value.assets[i].authored + "@";
        default: return {};
        }
    };
    if (components == 1) return one(element);
    std::string out = "(";
    for (std::size_t c = 0; c < components; ++c) out += (c ? ", " : "") + one(element * components + c);
    return out + ")";
}

std::string text_list_op_text(const TextListOp& op) {
    auto list = [](const std::vector<std::string>& items) {
        return vorrik_utils::format::list(items, [](const std::string& s) { return vorrik_utils::format::quoted(s); });
    };
    std::string out;
    // The separator depends on whether anything has been written yet, so skipped empty lists leave
    // no stray comma.
    auto field = [&](std::string_view name, const std::vector<std::string>& items) {
        if (!items.empty()) out += fmt::format("{}{}: {}", out.empty() ? "" : ", ", name, list(items));
    };
    // An explicit list is printed even when empty, since that differs from having no explicit
    // list; the four lists below are dropped when empty.
    if (op.explicit_items) out += "explicit: " + list(*op.explicit_items);
    field("prepended", op.prepended);
    field("appended", op.appended);
    field("added", op.added);
    field("deleted", op.deleted);
    return out;
}

}  // namespace

// The index is unchecked, so kind must be a declared enumerator.
std::string_view kind_name(ValueKind kind) { return kind_names[static_cast<std::size_t>(kind)]; }

// Kinds with the same layout share a shape: Vec4f, Quatd and Matrix2d are all four reals. A shape
// therefore cannot identify a kind, and code that cares about sign, bool or precision has to look
// at the kind again.
KindShape kind_shape(ValueKind kind) {
    using K = ValueKind;
    switch (kind) {
    case K::Bool: case K::Uchar: case K::Int: case K::Uint: case K::Int64: case K::Uint64:
        return {Storage::Ints, 1, false};
    case K::BoolVec: case K::UcharVec: case K::IntVec: case K::UintVec: case K::Int64Vec: case K::Uint64Vec:
        return {Storage::Ints, 1, true};
    case K::Vec2i: return {Storage::Ints, 2, false};
    case K::Vec3i: return {Storage::Ints, 3, false};
    case K::Vec4i: return {Storage::Ints, 4, false};
    case K::Vec2iVec: return {Storage::Ints, 2, true};
    case K::Vec3iVec: return {Storage::Ints, 3, true};
    case K::Vec4iVec: return {Storage::Ints, 4, true};
    case K::Half: return {Storage::Halves, 1, false};
    case K::HalfVec: return {Storage::Halves, 1, true};
    case K::Vec2h: return {Storage::Halves, 2, false};
    case K::Vec3h: return {Storage::Halves, 3, false};
    case K::Vec4h: case K::Quath: return {Storage::Halves, 4, false};
    case K::Vec2hVec: return {Storage::Halves, 2, true};
    case K::Vec3hVec: return {Storage::Halves, 3, true};
    case K::Vec4hVec: case K::QuathVec: return {Storage::Halves, 4, true};
    case K::Float: case K::Double: case K::TimeCode: return {Storage::Reals, 1, false};
    case K::FloatVec: case K::DoubleVec: case K::TimeCodeVec: return {Storage::Reals, 1, true};
    case K::Vec2f: case K::Vec2d: return {Storage::Reals, 2, false};
    case K::Vec3f: case K::Vec3d: return {Storage::Reals, 3, false};
    case K::Vec4f: case K::Vec4d: case K::Quatf: case K::Quatd: case K::Matrix2d: return {Storage::Reals, 4, false};
    case K::Vec2fVec: case K::Vec2dVec: return {Storage::Reals, 2, true};
    case K::Vec3fVec: case K::Vec3dVec: return {Storage::Reals, 3, true};
    case K::Vec4fVec: case K::Vec4dVec: case K::QuatfVec: case K::QuatdVec: case K::Matrix2dVec:
        return {Storage::Reals, 4, true};
    case K::Matrix3d: return {Storage::Reals, 9, false};
    case K::Matrix3dVec: return {Storage::Reals, 9, true};
    case K::Matrix4d: return {Storage::Reals, 16, false};
    case K::Matrix4dVec: return {Storage::Reals, 16, true};
    case K::String: case K::Token: case K::PathExpression: return {Storage::Texts, 1, false};
    case K::StringVec: case K::TokenVec: case K::PathVec: return {Storage::Texts, 1, true};
    case K::AssetPath: return {Storage::Assets, 1, false};
    case K::AssetPathVec: return {Storage::Assets, 1, true};
    case K::Dictionary: case K::VariantSelectionMap: return {Storage::Dictionary, 0, false};
    case K::TokenListOp: case K::StringListOp: case K::PathListOp: case K::ReferenceListOp:
    case K::PayloadListOp:
        return {Storage::ListOp, 0, false};
    // Kinds such as None, Specifier and TimeSamples end here, and so do the integer list ops,
    // which are not grouped with the text and reference list ops above.
    default: return {};
    }
}

// Counts whole elements, for scalar kinds as well as arrays: 7 reals under Vec3fVec give 7 / 3 =
// 2, and the leftover number is ignored. Dictionaries and list ops report 0 even when filled.
std::size_t Value::element_count() const {
    const auto shape = kind_shape(kind);
    std::size_t numbers = 0;
    switch (shape.storage) {
    case Storage::Ints: numbers = ints.size(); break;
    case Storage::Halves: numbers = halves.size(); break;
    case Storage::Reals: numbers = reals.size(); break;
    case Storage::Texts: return texts.size();
    case Storage::Assets: return assets.size();
    default: return 0;
    }
    return shape.components ? numbers / shape.components : 0;
}

// Rounds to nearest, ties to even. A half has 5 exponent and 10 mantissa bits against a float's 8
// and 23, with bias 15 instead of 127: 1.0f is 0x3f800000, its exponent 127 becomes 15, and the
// result is 0x3c00.
std::uint16_t float_to_half(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xffu;
    std::uint32_t mantissa = bits & 0x7fffffu;
    // Infinity keeps a zero mantissa. A NaN gets a fixed mantissa bit, because a zero mantissa
    // would turn it into infinity; its payload is not preserved.
    if (exponent == 0xff) return sign | 0x7c00u | (mantissa ? 0x200u : 0u);
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 0x1f) return sign | 0x7c00u;
    // Too small for a normal half, so the result counts units of 2^-24 with a zero exponent field.
    // With e below -10 the magnitude is under 2^-25, half of the smallest unit, and rounds to a
    // signed zero.
    if (e <= 0) {
        if (e < -10) return sign;
        // The leading one is implicit in a normal float but must be stored in a subnormal half.
        // For 2^-15, e is 0 and the shift 14, giving 0x800000 >> 14 = 0x200, or 512 units.
        // Rounding up from 0x3ff yields 0x400, which is correctly the smallest normal half.
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    // These 13 bits do not fit, and 0x1000 is exactly half a unit. 65520.0f is such a tie above
    // the odd pattern 0x7bff, so it rounds up to 0x7c00, infinity.
    const std::uint32_t rest = mantissa & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into infinity, as it should
    return static_cast<std::uint16_t>(sign | half);
}

float half_to_float(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1fu;
    const std::uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0x1f) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    // Covers zero and subnormals, which have no implicit leading one: 0x0001 becomes 2^-24.
    // Applying the sign by negation keeps negative zero.
    if (exponent == 0) {
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -magnitude : magnitude;
    }
    // 112 is the bias difference, 127 - 15: for 0x3c00 the exponent 15 becomes 127, which gives
    // 1.0.
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// Yields nothing for an absent value, another kind or a value without texts. PathExpression is
// refused although it is also stored as a single text.
std::optional<std::string> token_or_string(const std::optional<Value>& value) {
    if (!value || (value->kind != ValueKind::Token && value->kind != ValueKind::String) || value->texts.empty())
        return std::nullopt;
    return value->texts.front();
}

// Produces the kind name with the body in parentheses, or the bare name for kinds without storage.
// Dictionary entries recurse, so nested values carry their own kind names.
std::string debug_text(const Value& value) {
    const auto shape = kind_shape(value.kind);
    std::string body;
    switch (shape.storage) {
    case Storage::Nothing: return std::string(kind_name(value.kind));
    case Storage::Dictionary: {
        body = "{";
        bool first = true;
        if (value.dictionary)
            for (const auto& [key, entry] : *value.dictionary) {
                body += fmt::format("{}{}: {}", first ? "" : ", ", vorrik_utils::format::quoted(key), debug_text(entry));
                first = false;
            }
        body += "}";
        break;
    }
    case Storage::ListOp:
        if (value.text_list_op) body = text_list_op_text(*value.text_list_op);
        // The body is assigned, not appended, so if both list ops are set only the reference one
        // shows. References become texts first, so both forms share one formatter; an empty asset
        // with path /P reads @@</P>.
        if (value.reference_list_op) {
            TextListOp texts;
            auto to_text = [](const std::vector<Reference>& refs) {
                std::vector<std::string> out;
                for (const auto& r : refs) out.push_back("@" + r.asset + "@<" + r.prim_path + ">");
                return out;
            };
            const auto& op = *value.reference_list_op;
            if (op.explicit_items) texts.explicit_items = to_text(*op.explicit_items);
            texts.prepended = to_text(op.prepended);
            texts.appended = to_text(op.appended);
            texts.added = to_text(op.added);
            texts.deleted = to_text(op.deleted);
            body = text_list_op_text(texts);
        }
        break;
    default:
        if (!shape.array) {
            // Only the first element of a scalar kind is printed. If the numbers do not fill one
            // element the body stays empty, so a Vec3f holding two reals prints as Vec3f().
            body = value.element_count() ? element_text(value, 0, shape.components) : std::string();
        } else {
            body = "[";
            for (std::size_t i = 0; i < value.element_count(); ++i)
                body += (i ? ", " : "") + element_text(value, i, shape.components);
            body += "]";
        }
    }
    return fmt::format("{}({})", kind_name(value.kind), body);
}

}  // namespace usd_reader

namespace usd_reader {

// Array brackets are not parsed: "float3[]" matches nothing, so a caller passes the bare name and
// picks the scalar or array kind from the result. Names are case-sensitive. "opaque" returns a
// pair of None kinds, which is distinct from the empty result for an unknown name.
std::optional<TypeKinds> kinds_of_type_name(std::string_view name) {
    using K = ValueKind;
    struct Entry {
        std::string_view name;
        K scalar, array;
    };
    static constexpr Entry plain[] = {
        {"bool", K::Bool, K::BoolVec}, {"uchar", K::Uchar, K::UcharVec}, {"int", K::Int, K::IntVec},
        {"uint", K::Uint, K::UintVec}, {"int64", K::Int64, K::Int64Vec}, {"uint64", K::Uint64, K::Uint64Vec},
        {"half", K::Half, K::HalfVec}, {"float", K::Float, K::FloatVec}, {"double", K::Double, K::DoubleVec},
        {"timecode", K::TimeCode, K::TimeCodeVec}, {"string", K::String, K::StringVec},
        {"token", K::Token, K::TokenVec}, {"asset", K::AssetPath, K::AssetPathVec},
        {"matrix2d", K::Matrix2d, K::Matrix2dVec}, {"matrix3d", K::Matrix3d, K::Matrix3dVec},
        {"matrix4d", K::Matrix4d, K::Matrix4dVec}, {"frame4d", K::Matrix4d, K::Matrix4dVec},
        {"quath", K::Quath, K::QuathVec}, {"quatf", K::Quatf, K::QuatfVec}, {"quatd", K::Quatd, K::QuatdVec},
        {"int2", K::Vec2i, K::Vec2iVec}, {"int3", K::Vec3i, K::Vec3iVec}, {"int4", K::Vec4i, K::Vec4iVec},
        {"opaque", K::None, K::None}, {"pathExpression", K::PathExpression, K::PathExpression},
        {"dictionary", K::Dictionary, K::Dictionary},
    };
    for (const auto& e : plain)
        if (e.name == name) return TypeKinds{e.scalar, e.array};
    // Real vectors: "float3" style names carry the precision in the word,
    // role names ("color3f") in a trailing letter.
    static constexpr std::tuple<std::string_view, std::string_view, char> roles[] = {
        {"half", "234", 'h'}, {"float", "234", 'f'}, {"double", "234", 'd'}, {"point", "3", 0},
        {"normal", "3", 0},   {"vector", "3", 0},    {"color", "34", 0},     {"texCoord", "23", 0},
    };
    for (const auto& [role, dimensions, fixed_precision] : roles) {
        // One digit follows the role, plus a letter when precision is not fixed. Requiring the
        // exact length also keeps the dimension lookup below in bounds.
        const std::size_t size = role.size() + (fixed_precision ? 1 : 2);
        if (!name.starts_with(role) || name.size() != size) continue;
        const char dimension = name[role.size()];
        const char precision = fixed_precision ? fixed_precision : name.back();
        const auto p = std::string_view("hfd").find(precision);
        if (dimensions.find(dimension) == std::string_view::npos || p == std::string_view::npos) continue;
        // The digit check above limits d to 0 through 2, and p follows the "hfd" column order.
        // "color3f" gives d = 1 and p = 1, hence Vec3f and Vec3fVec; "point2f" was already
        // rejected because point allows only 3.
        const int d = dimension - '2';
        static constexpr K scalars[3][3] = {{K::Vec2h, K::Vec2f, K::Vec2d},
                                            {K::Vec3h, K::Vec3f, K::Vec3d},
                                            {K::Vec4h, K::Vec4f, K::Vec4d}};
        static constexpr K arrays[3][3] = {{K::Vec2hVec, K::Vec2fVec, K::Vec2dVec},
                                           {K::Vec3hVec, K::Vec3fVec, K::Vec3dVec},
                                           {K::Vec4hVec, K::Vec4fVec, K::Vec4dVec}};
        return TypeKinds{scalars[d][p], arrays[d][p]};
    }
    return std::nullopt;
}

}  // namespace usd_reader
