#pragma once

#include "vorrik_utils/error.hpp"

#include <string>

namespace test_support {

/// The message of the `Caught` that `body` raises, or `none`; anything else
/// passes through.
template <class Caught, class F>
std::string caught_message(F&& body, const char* none) {
    try {
        body();
    } catch (const Caught& caught) {
        return caught.what();
    }
    return none;
}

/// The message of the panic that `body` raises, or "<no panic>".
template <class F>
std::string panic_message(F&& body) {
    return caught_message<vorrik_utils::Panic>(body, "<no panic>");
}

/// The message of the expected failure (`vorrik_utils::Error`) that `body`
/// raises, or "<no error>"; a panic passes through.
template <class F>
std::string error_message(F&& body) {
    return caught_message<vorrik_utils::Error>(body, "<no error>");
}

}  // namespace test_support
