/*
 * Turns a plug-in instance's string settings into a typed conveyor description and refuses text it
 * cannot read. from_plug looks up each key and passes numeric text to parse_number, directly or
 * through parse_vec3, so scalars and vector pieces obey the same number syntax. Body and joint
 * names are copied as plain text without being resolved, and a zero axis passes through unchanged.
 */
#include "rararerud_conveyor/desc.hpp"

#include <rararerud_hl/refuse.hpp>

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <sstream>

namespace rararerud_conveyor {

namespace {

using rararerud_hl::error::refuse;

/// The whole of `text` as a number, none when it is not one. A leading '+' is
/// accepted, as the standard number syntax does.
std::optional<float> parse_number(std::string_view text) {
    // std::from_chars takes a leading '-' but no '+', so "+2.5" is cut to "2.5". A lone "+", "++1"
    // and "+-1" keep their sign and fail below.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to end at the end of the text rejects trailing characters: "1 " stops
    // one short and gives none.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::array<float, 3> parse_vec3(std::string_view key, std::string_view text) {
    std::istringstream pieces{std::string(text)};
    std::array<float, 3> out{};
    for (float& v : out) {
        std::string piece;
        // Extraction skips whitespace and fails when fewer than three pieces exist. Pieces after
        // the third are never read, so "0 0 2 7" gives 0, 0, 2.
        if (!(pieces >> piece)) refuse(fmt::format("conveyor {} needs three numbers, got '{}'", key, text));
        const auto value = parse_number(piece);
        if (!value) refuse(fmt::format("conveyor {} needs three numbers, got '{}'", key, text));
        v = *value;
    }
    return out;
}

ConveyorDesc ConveyorDesc::from_plug(const tarquen_scene_descriptor::extension::PluginInstance& instance) {
    const auto& config = instance.config;
    const auto value_of = [&](std::string_view key) -> const std::string* {
        const auto found = config.find(std::string(key));
        return found == config.end() ? nullptr : &found->second;
    };
    ConveyorDesc out;
    out.name = instance.name;
    const std::string* body = value_of("body");
    if (body == nullptr) refuse("body is required");
    out.body = *body;
    if (const std::string* type = value_of("type")) {
        if (*type == "straight") {
            out.kind = ConveyorKind::Straight;
        } else if (*type == "circular") {
            out.kind = ConveyorKind::Circular;
        } else {
            refuse(fmt::format("Unknown conveyor type: {}", *type));
        }
    }
    const std::string* joint = value_of("joint");
    if (joint == nullptr) refuse("joint is required");
    out.joint = *joint;
    // An absent optional key leaves the member's default in place.
    if (const std::string* axis = value_of("axis")) out.axis = parse_vec3("axis", *axis);
    if (const std::string* rollpos = value_of("rollpos")) out.rollpos = parse_vec3("rollpos", *rollpos);
    if (const std::string* gain = value_of("gain")) {
        const auto value = parse_number(*gain);
        if (!value) refuse(fmt::format("gain must be a number:{}", *gain));
        out.gain = *value;
    }
    return out;
}

}  // namespace rararerud_conveyor
