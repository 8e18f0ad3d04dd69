#pragma once

// Widget texts formatted into a buffer on the stack: panels make their
// labels every frame and allocate nothing for them.

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace render_toolkit::ui {

/// A formatted text of at most N - 1 characters (longer ones are cut).
template <std::size_t N = 128>
class FixedText {
public:
    template <class... Args>
    explicit FixedText(fmt::format_string<Args...> format, Args&&... args) {
        const auto written = fmt::format_to_n(text_.data(), N - 1, format, std::forward<Args>(args)...);
        size_ = std::min(written.size, N - 1);
        text_[size_] = '\0';
    }

    const char* c_str() const noexcept { return text_.data(); }
    std::string_view view() const noexcept { return {text_.data(), size_}; }

private:
    std::array<char, N> text_;
    std::size_t size_ = 0;
};

}  // namespace render_toolkit::ui
