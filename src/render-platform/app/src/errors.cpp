/*
 * Formats the app's errors and turns the exception in flight into text. Both text functions
 * rethrow it to learn its type, so they must be called while one is being handled; otherwise the
 * bare throw ends the program.
 */
#include <render_platform/app/errors.hpp>

#include <fmt/format.h>

#include <exception>

namespace render_platform::app {

EntityDoesNotExist::EntityDoesNotExist(Entity entity, std::string_view operation)
    : vorrik_utils::Error(fmt::format("{}: entity {} does not exist", operation, entity)), entity_(entity) {}

SystemPanic::SystemPanic(std::string_view source, std::string_view message)
    : std::runtime_error(fmt::format("{}: {}", source, message)), source_(source), message_(message) {}

std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string stop_or_escalate(std::string_view source) {
    try {
        throw;
    } catch (const vorrik_utils::Error& error) {
        return error.what();
    } catch (const vorrik_utils::Panic& panic) {
        // Error and Panic come back as text. Anything else leaves as a SystemPanic, and an
        // existing one passes unchanged with its first source, which is why its handler precedes
        // the one for std::exception, its base.
        return panic.what();
    } catch (const SystemPanic&) {
        throw;
    } catch (const std::exception& error) {
        throw SystemPanic(source, error.what());
    } catch (...) {
        throw SystemPanic(source, "unknown exception");
    }
}

}  // namespace render_platform::app
