#pragma once

// A formatted plain label for the panels, made in a buffer on the stack so
// that a panel drawn every frame does not allocate for its texts.

#include <fmt/format.h>
#include <imgui.h>

#include <cstddef>
#include <iterator>
#include <utility>

namespace zirivirid::ui {

template <class... Args>
void label(fmt::format_string<Args...> format, Args&&... args) {
    fmt::basic_memory_buffer<char, 256> text;
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    const std::size_t length = text.size();
    // Dear ImGui's text log reads the byte at the end pointer.
    text.push_back('\0');
    ImGui::TextUnformatted(text.data(), text.data() + length);
}

}  // namespace zirivirid::ui
