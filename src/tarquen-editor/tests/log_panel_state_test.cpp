/*
 * Exercises the log panel's state without drawing anything. Records enter through `push`, or
 * through `drain` from a queue, into a bounded history, and the visible list holds positions into
 * that history for the rows that pass the level and search filters. A filter change applies to
 * records already held, and later pushes are filtered on arrival; the tests check that both ways
 * agree.
 */
#include <tarquen_editor/log/log_panel_state.hpp>
#include <tarquen_editor/log/log_record_queue.hpp>

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarquen_editor::log {
namespace {

using vorrik_log::facade::Level;
using vorrik_log::sink::LogRecord;

LogRecord record(Level level, std::string message, std::string fields = "", std::string target = "t") {
    LogRecord made = LogRecord::synthetic(level, target, message);
    // `synthetic` is given only level, target and message, so the fields are set afterwards.
    made.fields = std::move(fields);
    return made;
}

// Each visible element is an index into `entries()`, so a stale position would show up here as a
// wrong row or as an out-of-bounds panic.
std::vector<std::string> visible_rows(const LogPanelState& state) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < state.visible().size(); ++i) rows.push_back(state.entries()[state.visible()[i]].text);
    return rows;
}

TEST(LogPanelStateTest, LevelLabelsAndRowTexts) {
    // Labels are padded on the left to six characters: "ERROR" gets one blank and "WARN" two.
    EXPECT_EQ(panel_level_label(Level::error), " ERROR");
    EXPECT_EQ(panel_level_label(Level::warn), "  WARN");
    EXPECT_EQ(panel_level_label(Level::info), "  INFO");
    EXPECT_EQ(panel_level_label(Level::debug), " DEBUG");
    EXPECT_EQ(panel_level_label(Level::trace), " TRACE");
    // The blank between message and fields appears only when both are non-empty, so a record with
    // one of them has no stray blank at either end.
    EXPECT_EQ(panel_row_text(record(Level::info, "loaded", "n = 2")), "loaded n = 2");
    EXPECT_EQ(panel_row_text(record(Level::info, "", "n = 2")), "n = 2");
    EXPECT_EQ(panel_row_text(record(Level::info, "loaded", "")), "loaded");
    EXPECT_EQ(panel_row_text(record(Level::info, "", "")), "");
}

TEST(LogPanelStateTest, LevelFilterHidesAndBringsBackRows) {
    LogPanelState state;
    for (const Level level : {Level::trace, Level::debug, Level::info, Level::warn, Level::error})
        state.push(record(level, std::string(vorrik_log::facade::level_text(level))));
    // No level has been set yet, so this pins the default: info and above show, while trace and
    // debug are held but hidden.
    EXPECT_EQ(visible_rows(state), (std::vector<std::string>{"INFO", "WARN", "ERROR"}));
    state.set_min_level(Level::warn);
    EXPECT_EQ(visible_rows(state), (std::vector<std::string>{"WARN", "ERROR"}));
    // Hidden on arrival but still stored, so it reappears in its place, before "later error", once
    // the level drops to trace.
    state.push(record(Level::info, "later info"));
    state.push(record(Level::error, "later error"));
    EXPECT_EQ(visible_rows(state), (std::vector<std::string>{"WARN", "ERROR", "later error"}));
    state.set_min_level(Level::trace);
    EXPECT_EQ(visible_rows(state),
              (std::vector<std::string>{"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "later info", "later error"}));
    EXPECT_EQ(state.entries().size(), 7u);
}

TEST(LogPanelStateTest, SearchLooksAtMessageAndFieldsOnly) {
    struct Case {
        std::string search;
        std::vector<std::string> rows;
    };
    // Each search runs over the same four records. Matching is case-sensitive, so "Loaded" finds
    // one row and "loaded" none, and an empty search accepts all four.
    const Case cases[] = {
        {"", {"Loaded mesh", "path = mesh.obj", "LOADED", "other k = 1"}},
        {"mesh.obj", {"path = mesh.obj"}},
        {"mesh", {"Loaded mesh", "path = mesh.obj"}},
        {"Loaded", {"Loaded mesh"}},
        {"LOADED", {"LOADED"}},
        {"loaded", {}},
        {"scene", {}},  // only in a target
        {"INFO", {}},   // only the level name
        {"other k", {}},  // never across message and fields
    };
    LogPanelState state;
    state.push(record(Level::info, "Loaded mesh"));
    state.push(record(Level::info, "", "path = mesh.obj"));
    state.push(record(Level::info, "LOADED", "", "scene::loader"));
    state.push(record(Level::warn, "other", "k = 1", "scene"));
    for (const Case& test : cases) {
        state.set_search(test.search);
        EXPECT_EQ(visible_rows(state), test.rows) << '"' << test.search << '"';
        // Records that arrive later are filtered the same way.
        LogPanelState incremental;
        incremental.set_search(test.search);
        for (std::size_t i = 0; i < state.entries().size(); ++i) incremental.push(state.entries()[i].record);
        EXPECT_EQ(visible_rows(incremental), test.rows) << '"' << test.search << '"';
    }
}

// A full history evicts its oldest entry; the positions of the visible rows
// follow, so the same records stay visible, whether or not the evicted one was.
TEST(LogPanelStateTest, EvictionKeepsTheSameRowsVisible) {
    for (const bool first_visible : {true, false}) {
        LogPanelState state;
        state.push(record(first_visible ? Level::warn : Level::debug, "first"));
        // Counting from 1 fills the history exactly to its capacity, with "first" included.
        // Visible and hidden records are mixed: of 1 to 6, only 3 and 6 are info and pass the
        // default level.
        for (std::size_t i = 1; i < LogPanelState::history_capacity; ++i)
            state.push(record(i % 3 == 0 ? Level::info : Level::debug, std::to_string(i)));
        std::vector<std::string> before = visible_rows(state);
        ASSERT_EQ(state.entries().size(), LogPanelState::history_capacity);
        state.push(record(Level::error, "newest"));
        EXPECT_EQ(state.entries().size(), LogPanelState::history_capacity);
        // With "first" gone, "1" stands at position 0, so the stored positions of the surviving
        // rows must each drop by one.
        EXPECT_EQ(state.entries().front().text, "1");
        if (first_visible) before.erase(before.begin());
        before.push_back("newest");
        EXPECT_EQ(visible_rows(state), before);
        // A rebuild from the history agrees with the incremental list.
        state.refresh();
        EXPECT_EQ(visible_rows(state), before);
    }
}

TEST(LogPanelStateTest, ClearWithAFilterEmptiesBothAndNewRowsComeBack) {
    LogPanelState state;
    state.set_min_level(Level::warn);
    state.set_search("disk");
    state.push(record(Level::error, "disk full"));
    // Matches the search but not the level, so the history also holds a hidden entry when it is
    // cleared.
    state.push(record(Level::info, "disk ok"));
    state.clear();
    EXPECT_EQ(state.entries().size(), 0u);
    EXPECT_EQ(state.visible().size(), 0u);
    state.push(record(Level::warn, "disk slow"));
    EXPECT_EQ(visible_rows(state), std::vector<std::string>{"disk slow"});
    // Position 0 shows that the positions restarted along with the history; an old offset would
    // point past the single entry.
    EXPECT_EQ(state.visible()[0], 0u);
}

// With the panel closed the application's queue keeps only its newest
// records; the next draw takes exactly those, oldest first.
TEST(LogPanelStateTest, ClosedPanelFindsTheNewestHundred) {
    const LogRecordQueue queue = make_log_record_queue(100);
    for (int i = 0; i < 250; ++i) queue->push(record(Level::info, std::to_string(i)));
    LogPanelState state;
    state.drain(*queue);
    ASSERT_EQ(state.entries().size(), 100u);
    // Pushing 250 records into a queue of 100 leaves numbers 150 to 249, so entry i holds 150 + i.
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(state.entries()[i].text, std::to_string(150 + i));
    EXPECT_FALSE(queue->pop().has_value());
}

TEST(LogPanelStateTest, PositionOutsideTheHistoryIsABrokenInvariant) {
    LogPanelState state;
    state.push(record(Level::info, "only"));
    try {
        (void)state.entries()[1];
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "Out of bounds access");
    }
}

}  // namespace
}  // namespace tarquen_editor::log
