#pragma once

#include <vorrik_log/facade/subscriber.hpp>

namespace vorrik_log::platform::native {

/// Whether console lines carry ANSI colours for a `NO_COLOR` value (null
/// when unset): only non-empty UTF-8 text turns them off.
bool colours_enabled(const char* no_color);

/// The stack with a console layer on standard error on top, coloured unless
/// `NO_COLOR` says otherwise (read now, on the calling thread).
facade::Stack with_output(facade::Stack stack);

}  // namespace vorrik_log::platform::native
