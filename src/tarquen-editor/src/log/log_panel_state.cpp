/*
 * Keeps the rows of a log panel and the filter over them. Records drained from a queue are
 * formatted once into entries_, while visible_ lists the positions of those that pass the minimum
 * level and the search text. Changing either setting rebuilds visible_ from the entries, so rows
 * hidden earlier can come back.
 */
#include <tarquen_editor/log/log_panel_state.hpp>

#include <fmt/format.h>

namespace tarquen_editor::log {

using vorrik_log::facade::Level;
using vorrik_log::sink::LogRecord;

std::string panel_level_label(Level level) { return fmt::format("{:>6}", vorrik_log::facade::level_text(level)); }

std::string panel_row_text(const LogRecord& record) {
    if (record.message.empty()) return record.fields;
    if (record.fields.empty()) return record.message;
    return record.message + " " + record.fields;
}

bool LogPanelState::passes(const LogRecord& record) const {
    if (record.level < min_level_) return false;
    // The search looks at what the row says, never at its target or level.
    return search_.empty() || record.message.find(search_) != std::string::npos ||
           record.fields.find(search_) != std::string::npos;
}

void LogPanelState::drain(LogRecordQueueStorage& queue) {
    while (auto record = queue.pop()) push(std::move(*record));
}

void LogPanelState::push(LogRecord record) {
    // visible_ holds ascending positions in entries_, so dropping the oldest entry shifts them all
    // down by one. With three slots and visible_ {0, 2}, the drop leaves {1}, and a passing record
    // then adds position 2.
    if (entries_.full()) {
        entries_.pop_front();
        if (!visible_.empty() && visible_.front() == 0) visible_.pop_front();
        for (std::size_t i = 0; i < visible_.size(); ++i) --visible_[i];
    }
    // The size is the new entry's position only while that entry is not yet stored.
    if (passes(record)) visible_.push_back(entries_.size());
    std::string text = panel_row_text(record);
    std::string level_label = panel_level_label(record.level);
    entries_.push_back(PanelLogEntry{std::move(record), std::move(text), std::move(level_label)});
}

void LogPanelState::refresh() {
    visible_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (passes(entries_[i].record)) visible_.push_back(i);
    }
}

void LogPanelState::clear() {
    entries_.clear();
    visible_.clear();
}

void LogPanelState::set_min_level(Level level) {
    if (level == min_level_) return;
    min_level_ = level;
    refresh();
}

void LogPanelState::set_search(std::string_view text) {
    if (text == search_) return;
    search_ = std::string(text);
    refresh();
}

}  // namespace tarquen_editor::log
