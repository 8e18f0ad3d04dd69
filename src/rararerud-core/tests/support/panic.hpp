#pragma once

#include "vorrik_utils/error.hpp"

#include <string>

namespace test_support {

/// The message of the panic that `body` raises, or "<no panic>".
template <class F>
std::string panic_message(F&& body) {
    try {
        body();
    } catch (const vorrik_utils::Panic& panic) {
        return panic.what();
    }
    return "<no panic>";
}

/// The message of the expected failure (`vorrik_utils::Error`) that `body`
/// raises, or "<no error>"; a panic passes through.
template <class F>
std::string error_message(F&& body) {
    try {
        body();
    } catch (const vorrik_utils::Error& error) {
        return error.what();
    }
    return "<no error>";
}

}  // namespace test_support
