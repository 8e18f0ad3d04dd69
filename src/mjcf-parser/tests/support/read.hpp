#pragma once

// Reads a test document through the pre-pass and the tracked reader.

#include "mjcf/de_wrap/de.hpp"
#include "mjcf/pre_parse.hpp"
#include "support/memory_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mjcf::testing {

inline constexpr const char* kRobot = "/m/robot.xml";

/// The record read from `document` (file /m/robot.xml), or the failure.
template <de_wrap::Record R>
std::variant<de_wrap::Deserialized<R>, de_wrap::Error> read_as(std::string_view document) {
    const MemoryFiles files;
    return de_wrap::read_document<R>(pre_parse::extend_include_and_info(document, kRobot, files));
}

/// The error text of a read that must fail.
template <de_wrap::Record R>
std::string failure_of(std::string_view document) {
    auto result = read_as<R>(document);
    if (auto* error = std::get_if<de_wrap::Error>(&result)) return error->text();
    ADD_FAILURE() << "read succeeded: " << document;
    return {};
}

/// The record of a read that must succeed.
template <de_wrap::Record R>
de_wrap::Deserialized<R> success_of(std::string_view document) {
    auto result = read_as<R>(document);
    if (auto* error = std::get_if<de_wrap::Error>(&result)) {
        ADD_FAILURE() << "read failed: " << error->text();
        return {};
    }
    return std::move(std::get<de_wrap::Deserialized<R>>(result));
}

}  // namespace mjcf::testing
