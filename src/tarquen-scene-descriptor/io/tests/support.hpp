#pragma once

#include "tarquen_scene_descriptor/io/read.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <string_view>

namespace tsd_test {

using tarquen_scene_descriptor::io::Format;
using nlohmann::json;

/// The MessagePack encoding of a JSON value.
inline std::string mp(const json& value) {
    const auto bytes = json::to_msgpack(value);
    return std::string(bytes.begin(), bytes.end());
}

/// Bytes from hexadecimal pairs separated by blanks: "92 01 02".
inline std::string hex(std::string_view pairs) {
    std::string out;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 3) {
        out += static_cast<char>(std::stoi(std::string(pairs.substr(i, 2)), nullptr, 16));
    }
    return out;
}

/// The message of a failed read without the JSON reader's position, or ""
/// when the read succeeds.
template <class T>
std::string error_of(std::string_view bytes, Format format) {
    try {
        tarquen_scene_descriptor::io::read<T>(bytes, format);
        return "";
    } catch (const tarquen_scene_descriptor::io::ReadError& e) {
        return std::regex_replace(std::string(e.what()), std::regex(" at line \\d+ column \\d+$"), "");
    }
}

/// The same value as JSON text and as MessagePack bytes.
inline std::string in(const json& value, Format format) { return format == Format::Json ? value.dump() : mp(value); }

/// The one-entry object of a data variant.
inline json one(const char* variant, const json& payload) { return json::object({{variant, payload}}); }

/// A suite run once per form: `get` reads a value, `err` the message of a
/// refused one.
class BothFormats : public ::testing::TestWithParam<Format> {
protected:
    template <class T>
    T get(const json& value) {
        return tarquen_scene_descriptor::io::read<T>(in(value, GetParam()), GetParam());
    }
    template <class T>
    std::string err(const json& value) {
        return error_of<T>(in(value, GetParam()), GetParam());
    }
};

/// Names the instance of a suite run once per form.
inline std::string format_name(const ::testing::TestParamInfo<Format>& info) {
    return info.param == Format::Json ? "Json" : "MessagePack";
}

}  // namespace tsd_test
