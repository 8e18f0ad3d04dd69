#pragma once

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace vorrik_utils {

/// Base of every expected failure: typed errors with fixed message texts
/// (`PathError`, `ThreadPoolInitError`, `CompileError`, ...). Callers catch
/// these and report them; the Python layer maps them to Python exceptions.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A broken internal invariant. It unwinds the current operation with its
/// fixed message; it is never a value a caller is expected to handle, and
/// the Python layer raises it as the module's panic exception.
class Panic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Aborts the current operation with a fixed invariant message.
[[noreturn]] inline void panic(std::string message) { throw Panic(std::move(message)); }

template <class... Args>
[[noreturn]] void panic(fmt::format_string<Args...> format, Args&&... args) {
    throw Panic(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace vorrik_utils
