#pragma once

// Loads a test document through the whole parse: read, default classes,
// validation.

#include "mjcf/error.hpp"
#include "mjcf/parse.hpp"
#include "support/memory_files.hpp"
#include "support/read.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace mjcf::testing {

/// The location that one-line documents give their elements.
inline const std::string kLine1 = "at line: 1 in: /m/robot.xml";

inline Mujoco load(std::string_view document) {
    const MemoryFiles files;
    return from_buf_async(document, std::filesystem::path(kRobot), files);
}

/// The message of a load that must fail.
inline std::string load_failure(std::string_view document) {
    try {
        load(document);
    } catch (const ParseError& error) {
        return error.what();
    }
    ADD_FAILURE() << "loaded: " << document;
    return {};
}

/// The message of a load, or "ok" when it succeeds.
inline std::string outcome(std::string_view document) {
    try {
        load(document);
    } catch (const ParseError& error) {
        return error.what();
    }
    return "ok";
}

/// The text with each "LOC" replaced by `kLine1`.
inline std::string located(std::string text) {
    for (std::size_t at = text.find("LOC"); at != std::string::npos; at = text.find("LOC", at))
        text.replace(at, 3, kLine1);
    return text;
}

/// A one-line document whose world body holds `content`.
inline std::string in_world(std::string_view content) {
    return "<mujoco><worldbody>" + std::string(content) + "</worldbody></mujoco>";
}

}  // namespace mjcf::testing
