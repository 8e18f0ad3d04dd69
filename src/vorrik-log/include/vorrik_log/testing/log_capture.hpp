#pragma once

// Collects the messages logged under one target while a test runs; for
// the tests of every component that logs.

#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorrik_log::testing {

class CapturingSink final : public vorrik_log::sink::LogSink {
public:
    explicit CapturingSink(std::string target) : target_(std::move(target)) {}

    void on_record(const vorrik_log::sink::LogRecord& record) override {
        const std::lock_guard lock(mutex_);
        if (record.target == target_) messages_.push_back(record.message);
    }

    std::vector<std::string> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::string target_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

/// Registers a capturing sink for `target` for its own lifetime.
class LogCapture {
public:
    explicit LogCapture(std::string_view target) : sink_(std::make_shared<CapturingSink>(std::string(target))) {
        const auto outcome = vorrik_log::runtime::initialize(vorrik_log::Level::info);
        const auto* installed = std::get_if<vorrik_log::runtime::Installed>(&outcome);
        if (installed != nullptr) guard_.emplace(installed->controller->register_sink(sink_));
    }

    bool installed() const noexcept { return guard_.has_value(); }
    std::vector<std::string> messages() const { return sink_->messages(); }

private:
    std::shared_ptr<CapturingSink> sink_;
    std::optional<vorrik_log::sink::SinkGuard> guard_;
};

}  // namespace vorrik_log::testing
