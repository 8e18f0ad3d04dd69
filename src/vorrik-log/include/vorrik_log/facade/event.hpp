#pragma once

#include <vorrik_log/facade/level.hpp>
#include <vorrik_log/facade/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vorrik_log::facade {

/// Where and how severe an event is. Text is borrowed from the caller.
struct Metadata {
    Level level = Level::info;
    std::string_view target;
    std::string_view name;
    std::optional<std::string_view> module_path;
    std::optional<std::string_view> file;
    std::optional<std::uint32_t> line;
};

/// One logged event: its metadata and its fields, the formatted message being
/// the field "message". An event forwarded from the process logger carries
/// the logger record's own metadata in `bridged`.
struct Event {
    const Metadata& metadata;
    std::span<const Field> fields;
    const Metadata* bridged = nullptr;

    /// The metadata filters and formatters look at: the bridged record's when
    /// there is one.
    const Metadata& normalized() const { return bridged != nullptr ? *bridged : metadata; }

    bool has_field(std::string_view name) const;
};

}  // namespace vorrik_log::facade
