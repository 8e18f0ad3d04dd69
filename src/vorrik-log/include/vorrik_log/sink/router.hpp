#pragma once

#include <vorrik_log/facade/subscriber.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <memory>

namespace vorrik_log::sink {

/// The layer that hands every accepted event, as one `LogRecord`, to the
/// registered sinks. Copies share one registry.
class SinkRouter final : public facade::Layer {
public:
    SinkRouter() : registry_(std::make_shared<SinkRegistry>()) {}
    SinkRouter(const SinkRouter&) = default;
    SinkRouter& operator=(const SinkRouter&) = default;

    SinkGuard register_sink(std::shared_ptr<LogSink> sink) const;

    /// Builds no record when no sink is registered. An event raised by a
    /// sink while it handles a record is not routed again. A sink that
    /// throws is skipped; the first such failure of the process prints one
    /// notice on standard error.
    void on_event(const facade::Event& event) override;

private:
    std::shared_ptr<SinkRegistry> registry_;
};

}  // namespace vorrik_log::sink
