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

}  // namespace test_support
