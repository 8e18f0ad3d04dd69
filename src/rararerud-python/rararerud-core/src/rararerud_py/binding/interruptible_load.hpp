#pragma once

// Every load and build from Python runs on a work thread of its own (the
// readers' nesting limits hold on any Python thread, even one with a small
// stack) while the calling thread polls for signals: Ctrl+C stops the load
// at its next stopping point and is raised as `KeyboardInterrupt`.

#include "rararerud_py/binding/errors.hpp"

#include <rararerud/interruptible.hpp>

#include <optional>
#include <type_traits>
#include <utility>

namespace rararerud_py {

/// What `load()` returns; its exception, or the interrupt's, is thrown.
template <class Load>
std::invoke_result_t<Load&> interruptible_load(Load&& load) {
    std::optional<std::invoke_result_t<Load&>> loaded;
    rararerud::interruptible::run_load([&] { loaded.emplace(load()); }, check_signals);
    return std::move(*loaded);
}

}  // namespace rararerud_py
