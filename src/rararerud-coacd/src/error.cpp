/*
 * Builds the CoACDError values that the input checks, the output checks and the native call
 * wrapper throw, each pairing a Kind with a finished message. The message prefixes reach logs and
 * bake reports through what().
 */
#include "rararerud_coacd/error.hpp"

#include <vorrik_utils/format.hpp>

namespace rararerud_coacd {

CoACDError CoACDError::invalid_threshold(double threshold) {
    return {Kind::InvalidThreshold,
            "threshold must be finite and positive, and <= 1.0 unless real_metric is enabled, got " +
                vorrik_utils::format::display_f64(threshold)};
}

// The range in the text repeats the literals tested in validate_config, so the two must change
// together.
CoACDError CoACDError::invalid_prep_resolution(std::int32_t value) {
    return {Kind::InvalidPrepResolution, "prep_resolution must be in [5, 1000], got " + std::to_string(value)};
}

CoACDError CoACDError::invalid_input(const std::string& message) { return {Kind::InvalidInput, "invalid input: " + message}; }

CoACDError CoACDError::invalid_output(const std::string& message) {
    return {Kind::InvalidOutput, "invalid output: " + message};
}

CoACDError CoACDError::library_exception(const std::string& message) {
    return {Kind::LibraryException, "C++ exception: " + message};
}

}  // namespace rararerud_coacd
