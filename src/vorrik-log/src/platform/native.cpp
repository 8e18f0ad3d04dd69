/*
 * Adds console output on standard error to a stack and picks colours from `NO_COLOR`.
 */
#include <vorrik_log/platform/native.hpp>

#include <vorrik_log/facade/console.hpp>

#include <vorrik_utils/utf8.hpp>

#include <spdlog/sinks/ansicolor_sink.h>

#include <cstdlib>
#include <cstring>

namespace vorrik_log::platform::native {

bool colours_enabled(const char* no_color) {
    // Unset, empty or non-UTF-8 keeps colours on; other text, even `0`, turns them off.
    return no_color == nullptr || *no_color == '\0' || !vorrik_utils::is_utf8(no_color);
}

facade::Stack with_output(facade::Stack stack) {
    // `always` skips the terminal check, so redirected output is coloured too.
    const auto mode = colours_enabled(std::getenv("NO_COLOR")) ? spdlog::color_mode::always : spdlog::color_mode::never;
    auto output = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(mode);
    return std::move(stack).with(std::make_shared<facade::ConsoleLayer>(std::move(output)));
}

}  // namespace vorrik_log::platform::native
