/*
 * Checks how a log level given as text becomes a `Level`: names match in any case, "1" to "5" run
 * from error, the least verbose, to trace, and everything else falls back to warn without an
 * error.
 */
#include "rararerud_py/render/log_level.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using rararerud_py::render::render_log_level;
using vorrik_log::facade::Level;

TEST(RenderLogLevel, NamesInAnyCaseNumbersOneToFiveAndWarnOtherwise) {
    // The whole text has to match: "33" is not read as "3", and " info" keeps its leading space
    // and so falls back to warn. The empty string takes the same fallback.
    const std::vector<std::pair<std::string, Level>> cases{
        {"Info", Level::info},   {"TRACE", Level::trace}, {"debug", Level::debug}, {"Error", Level::error},
        {"1", Level::error},     {"2", Level::warn},      {"3", Level::info},      {"4", Level::debug},
        {"5", Level::trace},     {"0", Level::warn},      {"6", Level::warn},      {"33", Level::warn},
        {"verbose", Level::warn}, {"", Level::warn},      {" info", Level::warn},
    };
    for (const auto& [text, level] : cases) EXPECT_EQ(render_log_level(text), level) << text;
}

}  // namespace
