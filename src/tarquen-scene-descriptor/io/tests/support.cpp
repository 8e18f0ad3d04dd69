/*
 * Turns JSON values into test input in either form, and a refused read back into its message, so
 * that one expectation can serve both forms.
 */
#include "support.hpp"

#include <regex>

namespace tsd_test {

json js(std::string_view text) { return json::parse(text); }

std::string mp(const json& value) {
    const auto bytes = json::to_msgpack(value);
    return std::string(bytes.begin(), bytes.end());
}

std::string hex(std::string_view pairs) {
    std::string out;
    // Each step passes two digits and one blank: in "92 01" the pairs start at 0 and 3.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 3) {
        out += static_cast<char>(std::stoi(std::string(pairs.substr(i, 2)), nullptr, 16));
    }
    return out;
}

std::string in(const json& value, Format format) { return format == Format::Json ? value.dump() : mp(value); }

std::string shown(const json& value) { return value.dump(); }

std::string error_of_read(Read read, std::string_view bytes, Format format) {
    try {
        read(bytes, format);
        return "";
    } catch (const tarquen_scene_descriptor::io::ReadError& e) {
        // The position at the end is cut so that both forms can be compared with one text.
        return std::regex_replace(std::string(e.what()), std::regex(" at line \\d+ column \\d+$"), "");
    }
}

std::string format_name(const ::testing::TestParamInfo<Format>& info) {
    return info.param == Format::Json ? "Json" : "MessagePack";
}

}  // namespace tsd_test
