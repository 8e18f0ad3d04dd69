/*
 * Starts the Vorrik logging runtime and turns its outcome into Python terms. A failed start
 * becomes a RuntimeError, and logging that a host already owns becomes a RuntimeWarning naming the
 * owner. An atomic flag shared by the process keeps that warning to one attempt.
 */
#include "rararerud_py/logging_startup.hpp"

#include <pybind11/pybind11.h>
#include <vorrik_log/runtime.hpp>

#include <atomic>
#include <string>
#include <variant>

namespace py = pybind11;

namespace rararerud_py {
namespace {

std::atomic<bool> ownership_warned{false};

const char* owner_sentence(vorrik_log::runtime::ExternalOwner owner) {
    return owner == vorrik_log::runtime::ExternalOwner::Logger
               ? "Vorrik logging is externally owned by the process logger; output and filtering follow the host"
               : "Vorrik logging is externally owned by the default event subscriber; output and filtering follow "
                 "the host";
}

}  // namespace

void start_process_logging() {
    vorrik_log::runtime::InitOutcome outcome;
    try {
        outcome = vorrik_log::runtime::initialize(vorrik_log::facade::Level::info);
    } catch (const vorrik_log::runtime::InitError& error) {
        // The Python error must be set first, because error_already_set picks up the pending error
        // when it is constructed.
        PyErr_SetString(PyExc_RuntimeError,
                        (std::string("failed to initialize Vorrik process logging: ") + error.what()).c_str());
        throw py::error_already_set();
    }
    const auto* owned = std::get_if<vorrik_log::runtime::ExternallyOwned>(&outcome);
    // The exchange runs only for an external owner, so other outcomes leave the flag unset. Of
    // several racing callers, one sees false and goes on to warn.
    if (!owned || ownership_warned.exchange(true)) return;
    // A warning turned into an error must not fail the import.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, owner_sentence(owned->owner), 1) != 0) PyErr_Clear();
}

}  // namespace rararerud_py
