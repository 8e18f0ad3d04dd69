#pragma once

#include <string>

namespace rararerud_hl::error {

/// Fails a compile step on scene input it cannot use: throws `CompileError`
/// with the `InvalidInput` case and the message unchanged.
[[noreturn]] void refuse(std::string message);

}  // namespace rararerud_hl::error
