#pragma once

// A formatted plain label for the panels, made in a buffer on the stack so
// that a panel drawn every frame does not allocate for its texts.

#include <fmt/format.h>
#include <imgui.h>

#include <iterator>
#include <utility>

namespace zirivirid::ui {

template <class... Args>
void label(fmt::format_string<Args...> format, Args&&... args) {
    fmt::basic_memory_buffer<char, 256> text;
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace zirivirid::ui
