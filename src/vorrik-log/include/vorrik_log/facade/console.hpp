#pragma once

#include <vorrik_log/facade/subscriber.hpp>

#include <spdlog/sinks/sink.h>

#include <memory>

namespace vorrik_log::facade {

/// Writes one line per event:
///     2026-01-02T03:04:05.678901Z  WARN target: message name=value ...
/// Time in UTC; the level coloured when the output sink colours.
class ConsoleLayer final : public Layer {
public:
    explicit ConsoleLayer(std::shared_ptr<spdlog::sinks::sink> output);

    void on_event(const Event& event) override;

private:
    std::shared_ptr<spdlog::sinks::sink> output_;
};

}  // namespace vorrik_log::facade
