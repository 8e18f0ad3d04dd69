#pragma once

// Compile errors name the place of their element in its file.

#include <common_compiler/error.hpp>

#include <string>
#include <utility>
#include <variant>

namespace mjcf2tsd {

/// Runs `compile` for the element whose source location is `info`; a
/// `Compile` failure whose text names neither `info` nor another place in a
/// file gets `info` appended, other failures pass unchanged.
template <class F>
decltype(auto) at_element(const std::string& info, F&& compile) {
    try {
        return std::forward<F>(compile)();
    } catch (const common_compiler::LoadError& failure) {
        const auto* compiled = std::get_if<common_compiler::LoadError::Compile>(&failure.value());
        if (compiled == nullptr || info.empty() || compiled->message.find(info) != std::string::npos ||
            compiled->message.find("at line: ") != std::string::npos) {
            throw;
        }
        throw common_compiler::LoadError::compile(compiled->message + " " + info);
    }
}

}  // namespace mjcf2tsd
