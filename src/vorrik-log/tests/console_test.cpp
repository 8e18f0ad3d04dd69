/*
 * Checks the text that ConsoleLayer writes and when it is coloured. The layout is read back from a
 * string stream, while colour needs spdlog's ANSI sink, which writes to a C file, so that output
 * goes through a temporary file. The decision about colour is tested apart from its effect on the
 * output.
 */
#include <vorrik_log/facade/console.hpp>
#include <vorrik_log/platform/native.hpp>

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/ostream_sink.h>

#include <cstdio>
#include <sstream>

namespace vorrik_log::facade {
namespace {

TEST(ConsoleLayer, WritesTimestampLevelTargetMessageAndFields) {
    std::ostringstream out;
    ConsoleLayer console(std::make_shared<spdlog::sinks::ostream_sink_st>(out));
    const std::string_view what = "hull";
    // make_format_args stores references, so both `what` and `stored` have to live until on_event
    // has rendered the message.
    const auto stored = fmt::make_format_args(what);
    const Field fields[] = {{"message", Message{"cooked {}", stored}}, {"faces", 12}, {"name", "a"}};
    const Metadata metadata{Level::debug, "rararerud::mesh", "event", std::nullopt, "mesh.cpp", 3};
    console.on_event(Event{metadata, fields});
    EXPECT_THAT(out.str(), ::testing::MatchesRegex(R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z )"
                                                   R"(DEBUG rararerud::mesh: cooked hull faces=12 name="a"
$)"));
}

// Writes one warning to a temporary file and returns what landed there, up to 256 bytes. The
// colour mode is forced either way, so the result does not depend on whether the file is a
// terminal.
std::string coloured_line(bool colours) {
    std::FILE* file = std::tmpfile();
    {
        ConsoleLayer console(std::make_shared<spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex>>(
            file, colours ? spdlog::color_mode::always : spdlog::color_mode::never));
        const testing::TestEvent e(Level::warn, "t", "careful");
        console.on_event(e.event());
    }
    // Switching a C stream from writing to reading needs a reposition in between; this also moves
    // back to the first byte.
    std::rewind(file);
    std::string text(256, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

TEST(ConsoleLayer, ColoursFollowNoColor) {
    struct Case {
        const char* no_color;
        bool colours;
    };
    // Only the row with "1" turns colours off: an unset, an empty and a non-UTF-8 value all leave
    // them on.
    const Case cases[] = {{nullptr, true}, {"", true}, {"1", false}, {"\xff", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.no_color == nullptr ? "unset" : c.no_color);
        EXPECT_EQ(platform::native::colours_enabled(c.no_color), c.colours);
    }
    EXPECT_NE(coloured_line(true).find("\x1b["), std::string::npos);
    const std::string plain = coloured_line(false);
    EXPECT_EQ(plain.find("\x1b["), std::string::npos);
    EXPECT_NE(plain.find(" WARN t: careful\n"), std::string::npos) << plain;
}

}  // namespace
}  // namespace vorrik_log::facade
