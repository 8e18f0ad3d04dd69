#pragma once

#include "vorrik_utils/error.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace tarquen_usd_scene {

/// The input/output category of an error, visible only in its kind.
enum class ErrorKind { Other, InvalidInput, InvalidData };

/// A failure of the USD readers with a fixed message. Errors of the stage
/// reader pass through as `usd_reader::ReaderError`, unchanged.
class UsdError : public vorrik_utils::Error {
public:
    UsdError(ErrorKind kind, std::string message) : vorrik_utils::Error(std::move(message)), kind_(kind) {}
    /// The category it was raised with; the message does not show it.
    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

/// Throws a `UsdError` of `kind` with the formatted message.
template <class... Args>
[[noreturn]] void fail(ErrorKind kind, fmt::format_string<Args...> format, Args&&... args) {
    throw UsdError(kind, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tarquen_usd_scene
