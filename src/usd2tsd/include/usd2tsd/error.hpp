#pragma once

#include "vorrik_utils/error.hpp"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <utility>

namespace usd2tsd {

/// A failed conversion: its own message, and the lower failure it wraps as
/// its cause. The text is the message and the cause's text joined by ": ",
/// so a user reading it learns why.
class ConvertError : public vorrik_utils::Error {
public:
    explicit ConvertError(std::string message) : vorrik_utils::Error(message), message_(std::move(message)) {}
    ConvertError(std::string message, const std::exception& cause)
        : vorrik_utils::Error(message + ": " + cause.what()), message_(std::move(message)), cause_(cause.what()) {}

    const std::string& message() const noexcept { return message_; }
    /// The cause's text, empty when there is none.
    const std::string& cause() const noexcept { return cause_; }

private:
    std::string message_;
    std::string cause_;
};

template <class... Args>
[[noreturn]] void fail(fmt::format_string<Args...> format, Args&&... args) {
    throw ConvertError(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace usd2tsd
