/*
 * Turns a value from the USD reader into the scene's own variant, and prints that variant as text.
 * to_usd_value switches on the reader's kind, which also decides which storage vector holds the
 * payload: ints, reals, halves, texts or assets. Several reader kinds share one alternative, and a
 * kind without one becomes Other, carrying the reader's debug text. debug_text takes a name from a
 * table by variant index and visits the payload for the rest, so the table has to stay in step
 * with the variant.
 */
#include "tarquen_usd_scene/value.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

namespace tarquen_usd_scene {
namespace {

using usd_reader::ValueKind;
namespace fmtv = vorrik_utils::format;

// Unsigned values keep their bits in the reader's signed storage.
std::vector<std::uint64_t> unsigned_of(const std::vector<std::int64_t>& ints) {
    // Converting a signed integer to an unsigned one wraps modulo 2^64, which restores the
    // original bits: a stored -1 comes out as 18446744073709551615.
    return std::vector<std::uint64_t>(ints.begin(), ints.end());
}

// Regroups a flat list into N-tuples and narrows each double to float. The division rounds down,
// so a trailing incomplete tuple is dropped: 7 reals with N = 3 give 2 tuples.
template <std::size_t N>
std::vector<std::array<float, N>> float_tuples(const std::vector<double>& reals) {
    std::vector<std::array<float, N>> out(reals.size() / N);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t c = 0; c < N; ++c) out[i][c] = static_cast<float>(reals[i * N + c]);
    return out;
}

// Keeps the components in stored order. Half quaternions live in their own vector and are widened
// here, while the float and double kinds read reals. The vector in use must hold at least four
// entries, as nothing checks its size.
std::array<double, 4> quat_of(const usd_reader::Value& value) {
    std::array<double, 4> q{};
    for (std::size_t c = 0; c < 4; ++c)
        q[c] = value.kind == ValueKind::Quath ? usd_reader::half_to_float(value.halves[c]) : value.reals[c];
    return q;
}

std::string texts(const std::vector<std::string>& values) {
    return fmtv::list(values, [](const std::string& s) { return fmtv::quoted(s); });
}

}  // namespace

// The scalar cases read front(), so the vector belonging to the kind must not be empty; an empty
// array is fine in the Vec cases, which copy the whole vector.
UsdValue to_usd_value(const usd_reader::Value& value) {
    namespace v = usd_value;
    switch (value.kind) {
    case ValueKind::Bool: return v::Bool{value.ints.front() != 0};
    case ValueKind::Int: case ValueKind::Int64: return v::Int{value.ints.front()};
    // Goes through unsigned_of so that a value above the signed 64-bit maximum is not reported as
    // negative.
    case ValueKind::Uint: case ValueKind::Uint64: return v::UInt{unsigned_of(value.ints).front()};
    case ValueKind::IntVec: case ValueKind::Int64Vec: return v::IntVec{value.ints};
    case ValueKind::UintVec: case ValueKind::Uint64Vec: return v::UIntVec{unsigned_of(value.ints)};
    case ValueKind::Half: return v::Float{usd_reader::half_to_float(value.halves.front())};
    case ValueKind::Float: return v::Float{value.reals.front()};
    // Halves are not kept in reals, so they need an element-by-element widening instead of the
    // range copy used for FloatVec.
    case ValueKind::HalfVec: {
        std::vector<float> widened;
        for (const auto h : value.halves) widened.push_back(usd_reader::half_to_float(h));
        return v::FloatVec{std::move(widened)};
    }
    // Float arrays are held as doubles by the reader and are narrowed back to float here.
    case ValueKind::FloatVec: return v::FloatVec{std::vector<float>(value.reals.begin(), value.reals.end())};
    case ValueKind::Double: return v::Double{value.reals.front()};
    case ValueKind::DoubleVec: return v::DoubleVec{value.reals};
    case ValueKind::String: return v::String{value.texts.front()};
    case ValueKind::Token: return v::Token{value.texts.front()};
    // Takes just the path as authored from the asset entry.
    case ValueKind::AssetPath: return v::AssetPath{value.assets.front().authored};
    case ValueKind::StringVec: return v::StringVec{value.texts};
    case ValueKind::TokenVec: return v::TokenVec{value.texts};
    case ValueKind::PathVec: return v::PathVec{value.texts};
    case ValueKind::Quath: case ValueKind::Quatf: case ValueKind::Quatd: return v::Quat{quat_of(value)};
    // Both precisions end in the same alternative, and three reals must be present.
    case ValueKind::Vec3f: case ValueKind::Vec3d: return v::Vec3{{value.reals[0], value.reals[1], value.reals[2]}};
    case ValueKind::Vec2fVec: return v::Vec2fVec{float_tuples<2>(value.reals)};
    case ValueKind::Vec3fVec: return v::Vec3fVec{float_tuples<3>(value.reals)};
    default: return v::Other{usd_reader::debug_text(value)};
    }
}

// Gives the alternative's name with its payload in parentheses, for example Int(5) or Bool(true).
std::string debug_text(const UsdValue& value) {
    namespace v = usd_value;
    auto f64 = [](double d) { return fmtv::debug_f64(d); };
    auto f32 = [](float f) { return fmtv::debug_f32(f); };
    // Generic, so one lambda formats signed and unsigned integers alike.
    auto integer = [](auto i) { return fmt::format("{}", i); };
    auto body = [&](const auto& payload) -> std::string {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, v::Bool>) return payload.value ? "true" : "false";
        else if constexpr (std::is_same_v<T, v::Int> || std::is_same_v<T, v::UInt>) return integer(payload.value);
        else if constexpr (std::is_same_v<T, v::IntVec> || std::is_same_v<T, v::UIntVec>) return fmtv::list(payload.values, integer);
        else if constexpr (std::is_same_v<T, v::Float> || std::is_same_v<T, v::Double>) return f64(payload.value);
        else if constexpr (std::is_same_v<T, v::FloatVec>) return fmtv::list(payload.values, f32);
        else if constexpr (std::is_same_v<T, v::DoubleVec>) return fmtv::list(payload.values, f64);
        else if constexpr (std::is_same_v<T, v::String> || std::is_same_v<T, v::Token> || std::is_same_v<T, v::AssetPath>)
            return fmtv::quoted(payload.value);
        else if constexpr (std::is_same_v<T, v::StringVec> || std::is_same_v<T, v::TokenVec> || std::is_same_v<T, v::PathVec>)
            return texts(payload.values);
        else if constexpr (std::is_same_v<T, v::Quat>) return fmtv::list(payload.wxyz, f64);
        else if constexpr (std::is_same_v<T, v::Vec3>) return fmtv::list(payload.value, f64);
        else if constexpr (std::is_same_v<T, v::Vec2fVec> || std::is_same_v<T, v::Vec3fVec>)
            return fmtv::list(payload.values, [&](const auto& tuple) { return fmtv::list(tuple, f32); });
        else return fmtv::quoted(payload.debug);
    };
    // The entries must follow the order of the variant's alternatives, because index() selects the
    // name.
    static constexpr const char* names[] = {"Bool", "Int", "UInt", "IntVec", "UIntVec", "Float", "FloatVec",
                                            "Double", "DoubleVec", "String", "Token", "AssetPath", "StringVec",
                                            "TokenVec", "PathVec", "Quat", "Vec3", "Vec2fVec", "Vec3fVec", "Other"};
    // Catches an alternative added without a name, but compares counts alone: two swapped names
    // would still compile and mislabel values.
    static_assert(std::size(names) == std::variant_size_v<UsdValue>);
    return fmt::format("{}({})", names[value.index()], std::visit(body, value));
}

}  // namespace tarquen_usd_scene
