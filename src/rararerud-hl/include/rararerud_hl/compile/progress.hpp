#pragma once

#include <functional>
#include <string_view>

namespace rararerud_hl::compile::progress {

/// The log target of progress-sink failures.
inline constexpr std::string_view kLogTarget = "rararerud_hl::compile::progress";

/// One progress event of a compile: the stage ("compile" or "coacd") and the
/// finished share of it, between 0 and 1.
struct ProgressEvent {
    std::string_view stage;
    float progress = 0.0f;
};

/// The caller's optional progress callback. A callback that throws never
/// stops a compile: the event is dropped with a warning.
class ProgressReporter {
public:
    using Callback = std::function<void(const ProgressEvent&)>;

    /// No callback: events go nowhere.
    ProgressReporter() = default;
    explicit ProgressReporter(Callback callback) : callback_(std::move(callback)) {}

    /// Calls the callback with `event`, synchronously, when one is set.
    void send_progress(const ProgressEvent& event) const noexcept;

    bool has_callback() const noexcept { return static_cast<bool>(callback_); }

private:
    Callback callback_;
};

}  // namespace rararerud_hl::compile::progress
