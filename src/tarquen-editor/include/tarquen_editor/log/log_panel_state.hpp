#pragma once

#include <tarquen_editor/log/fixed_ring.hpp>
#include <tarquen_editor/log/log_record_queue.hpp>

#include <vorrik_log/facade/level.hpp>
#include <vorrik_log/sink/record.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace tarquen_editor::log {

/// One row of the log panel's history.
struct PanelLogEntry {
    vorrik_log::sink::LogRecord record;
    /// The message and the fields text, one blank between them when both are there.
    std::string text;
    /// The upper-case level name right-aligned in 6 characters.
    std::string level_label;
};

/// The log panel's history and filter, shared by every log tab of a world.
class LogPanelState {
public:
    static constexpr std::size_t history_capacity = 10000;

    LogPanelState() : entries_(history_capacity), visible_(history_capacity) {}

    /// Moves every queued record into the history, oldest first.
    void drain(LogRecordQueueStorage& queue);
    /// Appends one record, evicting the oldest entry from a full history
    /// while keeping the same rows visible.
    void push(vorrik_log::sink::LogRecord record);
    /// Rebuilds the visible rows from the history and the filter.
    void refresh();
    /// Drops the history and the visible rows.
    void clear();

    /// Refreshes when the level differs.
    void set_min_level(vorrik_log::facade::Level level);
    /// Refreshes when the text differs.
    void set_search(std::string_view text);

    vorrik_log::facade::Level min_level() const noexcept { return min_level_; }
    const std::string& search() const noexcept { return search_; }
    const FixedRing<PanelLogEntry>& entries() const noexcept { return entries_; }
    /// Positions in `entries`, ascending, of the entries that pass the filter.
    const FixedRing<std::size_t>& visible() const noexcept { return visible_; }

    /// The search box's text as it is being edited; `set_search` applies it.
    std::string& search_field() noexcept { return search_field_; }

    /// Stored for the "Error Pause" switch; nothing else reads it.
    bool error_pause = true;

private:
    bool passes(const vorrik_log::sink::LogRecord& record) const;

    vorrik_log::facade::Level min_level_ = vorrik_log::facade::Level::info;
    FixedRing<PanelLogEntry> entries_;
    FixedRing<std::size_t> visible_;
    std::string search_;
    std::string search_field_;
};

/// "ERROR", " WARN", "  INFO", ... : the level name right-aligned in 6 characters.
std::string panel_level_label(vorrik_log::facade::Level level);

/// The row text of a record: message and fields joined by one blank.
std::string panel_row_text(const vorrik_log::sink::LogRecord& record);

}  // namespace tarquen_editor::log
