#pragma once

#include "tarquen_scene_descriptor/io/read_record.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tsd_test {

using tarquen_scene_descriptor::io::Format;
using nlohmann::json;

// Written once in support.cpp, so that each test file does not compile the
// JSON writers and the regular expressions again.

/// A JSON value from its text. Test inputs are written as text: nested
/// initializer lists of JSON values take seconds to compile in each file.
json js(std::string_view text);

/// The MessagePack encoding of a JSON value.
std::string mp(const json& value);

/// Bytes from hexadecimal pairs separated by blanks: "92 01 02".
std::string hex(std::string_view pairs);

/// The same value as JSON text and as MessagePack bytes.
std::string in(const json& value, Format format);

/// JSON text of a value, for failure messages.
std::string shown(const json& value);

/// A read that keeps nothing of its result.
using Read = void (*)(std::string_view bytes, Format format);

/// The message `read` fails with, without the JSON reader's position, or
/// "" when it succeeds.
std::string error_of_read(Read read, std::string_view bytes, Format format);

/// The message of a failed read without the JSON reader's position, or ""
/// when the read succeeds.
template <class T>
std::string error_of(std::string_view bytes, Format format) {
    return error_of_read([](std::string_view b, Format f) { tarquen_scene_descriptor::io::read<T>(b, f); }, bytes, format);
}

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
std::string format_name(const ::testing::TestParamInfo<Format>& info);

}  // namespace tsd_test
