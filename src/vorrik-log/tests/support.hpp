#pragma once

// Small helpers for building events and collecting records in tests.

#include <vorrik_log/facade/event.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorrik_log::testing {

/// An event with a plain message and no location.
struct TestEvent {
    TestEvent(facade::Level level, std::string_view target, std::string_view text = "hello")
        : metadata{level, target, "event", std::nullopt, std::nullopt, std::nullopt},
          text(text),
          stored(fmt::make_format_args(this->text)),
          fields{{"message", facade::Message{"{}", stored}}} {}
    TestEvent(const TestEvent&) = delete;
    TestEvent& operator=(const TestEvent&) = delete;

    facade::Event event() const { return facade::Event{metadata, fields}; }

    facade::Metadata metadata;
    std::string_view text;
    fmt::format_arg_store<fmt::format_context, std::string_view> stored;
    facade::Field fields[1];
};

/// Keeps every record it receives.
class CollectingSink : public sink::LogSink {
public:
    void on_record(const sink::LogRecord& record) override {
        const std::lock_guard lock(mutex_);
        records_.push_back(record);
    }

    std::vector<sink::LogRecord> records() const {
        const std::lock_guard lock(mutex_);
        return records_;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& record : records()) out.push_back(record.message);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<sink::LogRecord> records_;
};

}  // namespace vorrik_log::testing
