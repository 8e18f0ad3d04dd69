#pragma once

// Identities of view types and of view instances.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace tarquen_editor::view {

/// The identity of a view type, e.g. "vorrik::joint": a constant of the
/// program or an owned text. Compared and hashed byte by byte (so case
/// matters); displays as the text itself.
class ViewIdentity {
public:
    /// A constant of the program: the text must outlive every copy.
    constexpr explicit ViewIdentity(std::string_view constant) noexcept : text_(constant) {}
    static ViewIdentity owned(std::string text) { return ViewIdentity(Owned{}, std::move(text)); }

    std::string_view text() const noexcept {
        return std::visit([](const auto& text) { return std::string_view(text); }, text_);
    }

    friend bool operator==(const ViewIdentity& a, const ViewIdentity& b) noexcept { return a.text() == b.text(); }

private:
    struct Owned {};
    ViewIdentity(Owned, std::string text) : text_(std::move(text)) {}
    std::variant<std::string_view, std::string> text_;
};

struct ViewIdentityHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    std::size_t operator()(const ViewIdentity& identity) const noexcept { return (*this)(identity.text()); }
};

struct ViewIdentityEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
    bool operator()(const ViewIdentity& a, std::string_view b) const noexcept { return a.text() == b; }
    bool operator()(std::string_view a, const ViewIdentity& b) const noexcept { return a == b.text(); }
    bool operator()(const ViewIdentity& a, const ViewIdentity& b) const noexcept { return a == b; }
};

/// The identity of one view instance: never 0, never reused. Displays as
/// the bare decimal number.
class ViewId {
public:
    constexpr explicit ViewId(std::uint64_t value) noexcept : value_(value) {}

    /// The next id of the process-wide counter (shared by every application
    /// of the process, whatever its thread). Stops with "ViewId allocator
    /// exhausted" when the counter wraps.
    static ViewId next();

    constexpr std::uint64_t value() const noexcept { return value_; }
    friend constexpr auto operator<=>(ViewId, ViewId) noexcept = default;

private:
    std::uint64_t value_;
};

struct ViewIdHash {
    std::size_t operator()(ViewId id) const noexcept { return std::hash<std::uint64_t>{}(id.value()); }
};

}  // namespace tarquen_editor::view

template <>
struct fmt::formatter<tarquen_editor::view::ViewIdentity> : fmt::formatter<std::string_view> {
    auto format(const tarquen_editor::view::ViewIdentity& identity, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(identity.text(), context);
    }
};

template <>
struct fmt::formatter<tarquen_editor::view::ViewId> : fmt::formatter<std::uint64_t> {
    auto format(tarquen_editor::view::ViewId id, fmt::format_context& context) const {
        return fmt::formatter<std::uint64_t>::format(id.value(), context);
    }
};
