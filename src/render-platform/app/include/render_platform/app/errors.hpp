#pragma once

// The failures of the application layer, and the rule that sorts every
// exception leaving a system, observer or command:
//
// - a `vorrik_utils::Error` (typed errors, `MissingResource` among them) or a
//   `vorrik_utils::Panic` (a broken invariant such as "Type not found: {}")
//   stops only that system, observer or command: it is logged (a command's
//   goes to the world's error handler) and the frame goes on;
// - any other exception ends the application: it travels to the runner as a
//   `SystemPanic` naming where it came from, the runner logs it, triggers
//   `PanicEvent` and ends the run with an error exit.

#include <render_platform/app/entity.hpp>

#include <vorrik_utils/error.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace render_platform::app {

/// Target of the layer's log lines.
inline constexpr std::string_view kLogTarget = "render_platform::app";

/// An operation on an entity that is not alive.
class EntityDoesNotExist : public vorrik_utils::Error {
public:
    EntityDoesNotExist(Entity entity, std::string_view operation);
    Entity entity() const noexcept { return entity_; }

private:
    Entity entity_;
};

/// A parent link that would make an entity its own ancestor.
class HierarchyError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// An exception that ends the application, with the system, observer or
/// command it escaped from. what() is "{source}: {message}".
class SystemPanic : public std::runtime_error {
public:
    SystemPanic(std::string_view source, std::string_view message);
    const std::string& source() const noexcept { return source_; }
    const std::string& message() const noexcept { return message_; }

private:
    std::string source_;
    std::string message_;
};

/// The text of the exception in flight ("unknown exception" for one that is
/// no `std::exception`). Call only inside a catch block.
std::string current_exception_text();

/// Sorts the exception in flight by the rule above: returns its text when it
/// only stops the current operation; rethrows it as a `SystemPanic` naming
/// `source` when it ends the application (a `SystemPanic` travels on as it
/// is). Call only inside a catch block.
std::string stop_or_escalate(std::string_view source);

}  // namespace render_platform::app
