#pragma once

// The values the schema readers use: a closed set of variants that widens
// the reader's numbers (integers to 64 bits, half and single floats to
// 64-bit reals where a reader wants reals). Every other kind of the reader
// becomes `Other` with its debug text.

#include "usd_reader/value.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_usd_scene {

/// One alternative per value kind the schema readers tell apart.
namespace usd_value {
struct Bool { bool value; };
struct Int { std::int64_t value; };
struct UInt { std::uint64_t value; };
struct IntVec { std::vector<std::int64_t> values; };
struct UIntVec { std::vector<std::uint64_t> values; };
struct Float { double value; };
struct FloatVec { std::vector<float> values; };
struct Double { double value; };
struct DoubleVec { std::vector<double> values; };
struct String { std::string value; };
struct Token { std::string value; };
struct AssetPath { std::string value; };
struct StringVec { std::vector<std::string> values; };
struct TokenVec { std::vector<std::string> values; };
struct PathVec { std::vector<std::string> values; };
struct Quat { std::array<double, 4> wxyz; };
struct Vec3 { std::array<double, 3> value; };
struct Vec2fVec { std::vector<std::array<float, 2>> values; };
struct Vec3fVec { std::vector<std::array<float, 3>> values; };
struct Other { std::string debug; };
}  // namespace usd_value

/// A reader value widened to one of the `usd_value` kinds.
using UsdValue = std::variant<usd_value::Bool, usd_value::Int, usd_value::UInt, usd_value::IntVec, usd_value::UIntVec,
                              usd_value::Float, usd_value::FloatVec, usd_value::Double, usd_value::DoubleVec,
                              usd_value::String, usd_value::Token, usd_value::AssetPath, usd_value::StringVec,
                              usd_value::TokenVec, usd_value::PathVec, usd_value::Quat, usd_value::Vec3,
                              usd_value::Vec2fVec, usd_value::Vec3fVec, usd_value::Other>;

/// The reader's value as a `UsdValue`.
UsdValue to_usd_value(const usd_reader::Value& value);

/// The variant name with its payload: Double(0.5), Token("box").
std::string debug_text(const UsdValue& value);

}  // namespace tarquen_usd_scene
