/*
 * Hands each event to the registered sinks as one shared LogRecord. on_event works on a snapshot
 * of the registry, so no registry lock is held during a callback and a sink may itself register or
 * drop sinks. An event logged by a sink on the same thread is ignored here, which keeps a logging
 * sink from recursing without end.
 */
#include <vorrik_log/sink/router.hpp>

#include <atomic>
#include <cstdio>

namespace vorrik_log::sink {

namespace {

// Set while this thread hands a record to sinks.
thread_local bool in_sink_callback = false;

// Set once a failing sink has been reported.
std::atomic<bool> reported_sink_panic{false};

class SinkCallbackScope {
public:
    SinkCallbackScope() { in_sink_callback = true; }
    ~SinkCallbackScope() { in_sink_callback = false; }
    SinkCallbackScope(const SinkCallbackScope&) = delete;
    SinkCallbackScope& operator=(const SinkCallbackScope&) = delete;
};

}  // namespace

SinkGuard SinkRouter::register_sink(std::shared_ptr<LogSink> sink) const {
    const auto id = registry_->insert(std::move(sink));
    return SinkGuard(id, registry_);
}

void SinkRouter::on_event(const facade::Event& event) {
    if (in_sink_callback) return;
    // Declared before the snapshot and so destroyed after it: if the snapshot holds the last
    // reference to a sink, whatever that sink's destructor logs is still kept from the sinks.
    const SinkCallbackScope scope;
    const auto sinks = registry_->snapshot();
    // Leaving before from_event spares rendering the message when nobody listens.
    if (sinks.empty()) return;
    const LogRecord record = LogRecord::from_event(event);
    for (const auto& sink : sinks) {
        try {
            sink->on_record(record);
        } catch (...) {
            if (!reported_sink_panic.exchange(true)) std::fputs("vorrik-log suppressed a panic from a LogSink callback\n", stderr);
        }
    }
}

}  // namespace vorrik_log::sink
