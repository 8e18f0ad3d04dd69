#pragma once

// Diagnostics: named series of measurements that plug-ins take once per
// frame. Each diagnostic keeps a bounded history of its newest measurements
// and an exponential moving average of all of them; the `DiagnosticsStore`
// resource holds every diagnostic in the order it was added.
//
//   store.add(Diagnostic(DiagnosticPath("frame_time")).with_suffix("ms"));
//   store.get_mut(path)->add_measurement({now, 16.7});

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/time.hpp>

#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace render_platform::app {

/// A diagnostic path was empty or had an empty component, or a history
/// length or smoothing factor was out of range.
class DiagnosticError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// The name of a diagnostic: components separated by '/', none empty.
class DiagnosticPath {
public:
    /// Throws `DiagnosticError` for an empty path or an empty component.
    explicit DiagnosticPath(std::string path);

    const std::string& as_str() const noexcept { return path_; }

    friend bool operator==(const DiagnosticPath&, const DiagnosticPath&) = default;

private:
    std::string path_;
};

struct DiagnosticMeasurement {
    Clock::Instant time;
    double value = 0.0;
};

class Diagnostic {
public:
    static constexpr std::size_t default_max_history_length = 120;
    /// 2 / (history length + 1): the moving average's weight spans about
    /// the history.
    static constexpr double default_smoothing_factor = 2.0 / 121.0;

    explicit Diagnostic(DiagnosticPath path);

    /// Throws `DiagnosticError` when `length` is 0.
    Diagnostic&& with_max_history_length(std::size_t length) &&;
    /// Throws `DiagnosticError` unless 0 < `factor` <= 1.
    Diagnostic&& with_smoothing_factor(double factor) &&;
    /// The unit shown after a value ("ms").
    Diagnostic&& with_suffix(std::string suffix) &&;

    const DiagnosticPath& path() const noexcept { return path_; }
    const std::string& suffix() const noexcept { return suffix_; }
    std::size_t max_history_length() const noexcept { return history_.size(); }
    double smoothing_factor() const noexcept { return smoothing_factor_; }

    /// Keeps `measurement`, dropping the oldest kept one when the history is
    /// full. Allocates nothing.
    void add_measurement(DiagnosticMeasurement measurement) noexcept;

    /// The newest measurement; nothing before the first.
    std::optional<DiagnosticMeasurement> measurement() const noexcept;
    /// The newest value; nothing before the first measurement.
    std::optional<double> value() const noexcept;
    /// The moving average: the first value, then each measurement moves it
    /// by the smoothing factor times its distance to the value.
    std::optional<double> smoothed() const noexcept;
    /// The mean of the kept history.
    std::optional<double> average() const noexcept;
    /// The number of kept measurements.
    std::size_t history_len() const noexcept { return count_; }

private:
    DiagnosticPath path_;
    std::string suffix_;
    double smoothing_factor_ = default_smoothing_factor;
    // A ring of the newest measurements; `next_` is where the next one goes.
    std::vector<DiagnosticMeasurement> history_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    double ema_ = 0.0;
};

/// Every diagnostic of the application (a resource), in the order added.
class DiagnosticsStore {
public:
    /// Adds `diagnostic`, replacing one of the same path in its place.
    void add(Diagnostic diagnostic);
    const Diagnostic* get(const DiagnosticPath& path) const noexcept;
    Diagnostic* get_mut(const DiagnosticPath& path) noexcept;

    std::vector<Diagnostic>::const_iterator begin() const noexcept { return diagnostics_.begin(); }
    std::vector<Diagnostic>::const_iterator end() const noexcept { return diagnostics_.end(); }

private:
    std::vector<Diagnostic> diagnostics_;
};

/// The `DiagnosticsStore` (unless present).
class DiagnosticsPlugin final : public Plugin {
public:
    void build(App& app) override;
};

}  // namespace render_platform::app
