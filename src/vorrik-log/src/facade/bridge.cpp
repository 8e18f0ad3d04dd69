/*
 * Forwards a process logger record to the subscriber slot as an event. The event has fixed
 * metadata of its own and points to a second set with the record's real origin.
 */
#include <vorrik_log/facade/bridge.hpp>
#include <vorrik_log/facade/event.hpp>

#include <array>
#include <cstdint>

namespace vorrik_log::facade {

void LogBridge::log(const LoggerRecord& record) {
    const Metadata metadata{
        .level = record.level,
        .target = "log",
        .name = "log event",
        .module_path = std::nullopt,
        .file = std::nullopt,
        .line = std::nullopt,
    };
    const Metadata bridged{
        .level = record.level,
        .target = record.target,
        .name = "log event",
        .module_path = record.module_path,
        .file = record.file,
        .line = record.line,
    };
    // `Message` refers to these arguments, so they must outlive `emit`. Passing the text as an
    // argument keeps braces in it from being read as format fields.
    const auto stored = fmt::make_format_args(record.message);
    std::array<Field, 5> storage{{
        {"message", Message{"{}", stored}},
        {"log.target", record.target},
        {"", false},
        {"", false},
        {"", false},
    }};
    // The optional fields fill the slots from 2 on without gaps, so the span ends before the
    // unused placeholders.
    std::size_t count = 2;
    if (record.module_path) storage[count++] = {"log.module_path", *record.module_path};
    if (record.file) storage[count++] = {"log.file", *record.file};
    if (record.line) storage[count++] = {"log.line", std::uint64_t{*record.line}};
    subscribers_.emit(Event{metadata, std::span<const Field>(storage.data(), count), &bridged});
}

}  // namespace vorrik_log::facade
