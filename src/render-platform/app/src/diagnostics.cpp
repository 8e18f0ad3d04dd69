/*
 * Keeps named measurements with a bounded history, and the store that finds them by path. Each
 * `Diagnostic` writes into a ring buffer whose oldest entry is overwritten when full, and updates
 * a smoothed value as it goes. Readers get an empty result until the first measurement arrives.
 */
#include <render_platform/app/diagnostics.hpp>

#include <render_platform/app/app.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace render_platform::app {

DiagnosticPath::DiagnosticPath(std::string path) : path_(std::move(path)) {
    // "fps" and "a/b" pass; "", "/a", "a/" and "a//b" throw.
    const bool empty_component = path_.empty() || path_.front() == '/' || path_.back() == '/' || path_.find("//") != std::string::npos;
    if (empty_component) throw DiagnosticError(fmt::format("diagnostic path \"{}\" has an empty component", path_));
}

Diagnostic::Diagnostic(DiagnosticPath path) : path_(std::move(path)), history_(default_max_history_length) {}

Diagnostic&& Diagnostic::with_max_history_length(std::size_t length) && {
    // A length of 0 would make the ring's modulo divide by zero. Setting the length also discards
    // earlier measurements.
    if (length == 0) throw DiagnosticError(fmt::format("diagnostic {}: the history length must be at least 1", path_.as_str()));
    history_.assign(length, DiagnosticMeasurement{});
    next_ = 0;
    count_ = 0;
    return std::move(*this);
}

Diagnostic&& Diagnostic::with_smoothing_factor(double factor) && {
    // Written as a negated range so that NaN is refused too.
    if (!(factor > 0.0 && factor <= 1.0)) {
        throw DiagnosticError(fmt::format("diagnostic {}: the smoothing factor must lie in (0, 1], got {}", path_.as_str(), factor));
    }
    smoothing_factor_ = factor;
    return std::move(*this);
}

Diagnostic&& Diagnostic::with_suffix(std::string suffix) && {
    suffix_ = std::move(suffix);
    return std::move(*this);
}

void Diagnostic::add_measurement(DiagnosticMeasurement measurement) noexcept {
    // The first measurement seeds the average, so it does not climb from zero: with factor 0.5, 10
    // then 20 gives 10, then 15.
    ema_ = count_ == 0 ? measurement.value : ema_ + smoothing_factor_ * (measurement.value - ema_);
    history_[next_] = measurement;
    next_ = (next_ + 1) % history_.size();
    count_ = std::min(count_ + 1, history_.size());
}

std::optional<DiagnosticMeasurement> Diagnostic::measurement() const noexcept {
    if (count_ == 0) return std::nullopt;
    // `next_` is the slot to write next, so the newest lies just before it. Adding the size first
    // avoids unsigned underflow: with `next_` 0 and size 3 this is slot 2.
    return history_[(next_ + history_.size() - 1) % history_.size()];
}

std::optional<double> Diagnostic::value() const noexcept {
    if (count_ == 0) return std::nullopt;
    return measurement()->value;
}

std::optional<double> Diagnostic::smoothed() const noexcept {
    if (count_ == 0) return std::nullopt;
    return ema_;
}

std::optional<double> Diagnostic::average() const noexcept {
    if (count_ == 0) return std::nullopt;
    double sum = 0.0;
    // Walks back from the newest over the filled slots only, so unused ones do not pull the
    // average down.
    for (std::size_t i = 0; i < count_; ++i) sum += history_[(next_ + history_.size() - 1 - i) % history_.size()].value;
    return sum / static_cast<double>(count_);
}

// A diagnostic with the same path is replaced along with its history, which keeps paths unique.
void DiagnosticsStore::add(Diagnostic diagnostic) {
    if (Diagnostic* existing = get_mut(diagnostic.path())) {
        *existing = std::move(diagnostic);
    } else {
        diagnostics_.push_back(std::move(diagnostic));
    }
}

const Diagnostic* DiagnosticsStore::get(const DiagnosticPath& path) const noexcept {
    const auto found = std::find_if(diagnostics_.begin(), diagnostics_.end(), [&](const Diagnostic& d) { return d.path() == path; });
    return found == diagnostics_.end() ? nullptr : &*found;
}

Diagnostic* DiagnosticsStore::get_mut(const DiagnosticPath& path) noexcept {
    return const_cast<Diagnostic*>(std::as_const(*this).get(path));
}

void DiagnosticsPlugin::build(App& app) { app.init_resource<DiagnosticsStore>(); }

}  // namespace render_platform::app
