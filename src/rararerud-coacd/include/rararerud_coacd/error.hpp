#pragma once

#include <vorrik_utils/error.hpp>

#include <cstdint>
#include <string>

namespace rararerud_coacd {

/// A refused setting or mesh, a malformed library result, or an exception
/// raised inside the library.
class CoACDError : public vorrik_utils::Error {
public:
    enum class Kind { InvalidThreshold, InvalidPrepResolution, InvalidInput, InvalidOutput, LibraryException };

    static CoACDError invalid_threshold(double threshold);
    static CoACDError invalid_prep_resolution(std::int32_t value);
    static CoACDError invalid_input(const std::string& message);
    static CoACDError invalid_output(const std::string& message);
    static CoACDError library_exception(const std::string& message);

    Kind kind() const noexcept { return kind_; }

private:
    CoACDError(Kind kind, std::string display) : vorrik_utils::Error(std::move(display)), kind_(kind) {}
    Kind kind_;
};

}  // namespace rararerud_coacd
