#pragma once

// Typed reads of one attribute at the default time. Each gives no value when
// nothing is authored or when the value has a kind the function does not
// accept, so that an attribute of an unexpected type reads as unauthored.

#include "tarquen_usd_scene/value.hpp"
#include "usd_reader/stage.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_usd_scene {

std::optional<bool> bool_attribute(const usd_reader::Property& attribute);
/// Signed or unsigned integers; an unsigned one beyond i64 fails.
std::optional<std::int64_t> int_attribute(const usd_reader::Property& attribute);
/// Any integer or real.
std::optional<double> numeric_attribute(const usd_reader::Property& attribute);
std::optional<std::array<double, 3>> vec3_attribute(const usd_reader::Property& attribute);
/// w, x, y, z as authored, not normalised.
std::optional<std::array<double, 4>> quat_attribute(const usd_reader::Property& attribute);
/// Signed or unsigned integer arrays; an unsigned entry beyond i64 fails.
std::optional<std::vector<std::int64_t>> int_vec_attribute(const usd_reader::Property& attribute);
std::optional<std::vector<std::array<float, 3>>> vec3f_vec_attribute(const usd_reader::Property& attribute);
/// A token or a string.
std::optional<std::string> token_or_string_attribute(const usd_reader::Property& attribute);

/// Whether the attribute yields a value of any kind.
bool attribute_is_authored(const usd_reader::Property& attribute);
/// The text after the last "." of the attribute's path.
std::string attribute_name(const usd_reader::Property& attribute);

}  // namespace tarquen_usd_scene
