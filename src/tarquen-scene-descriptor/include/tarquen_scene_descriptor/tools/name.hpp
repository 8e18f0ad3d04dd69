#pragma once

// Renaming of records when one world is included in another: every name a
// record holds, and every name it refers to, gets the same prefix or suffix
// so that references still match. Records add overloads of
// `modify_name_with_kind` beside their definitions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_scene_descriptor::tools::name {

/// Passed as one byte: 0 is a prefix, every other value a suffix.
enum class NameKind : std::uint8_t { Prefix = 0, Suffix = 1 };

/// `text` + name for a prefix, name + `text` for a suffix; no separator.
void modify_name_with_kind(std::string& name, NameKind kind, std::string_view text);
/// An absent name stays absent.
void modify_name_with_kind(std::optional<std::string>& name, NameKind kind, std::string_view text);

/// Each item in list order.
template <class T>
void modify_name_with_kind(std::vector<T>& items, NameKind kind, std::string_view text) {
    for (T& item : items) modify_name_with_kind(item, kind, text);
}

}  // namespace tarquen_scene_descriptor::tools::name
