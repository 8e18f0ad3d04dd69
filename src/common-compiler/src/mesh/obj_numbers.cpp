#include "formats.hpp"

#include "common_compiler/number_grammar.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <string_view>

namespace common_compiler::mesh {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

/// A real written with digits: the OBJ reader would take a word such as
/// "nan" as 0. A value too large for a float is left to the finiteness
/// check of the mesh.
bool is_real(std::string_view word) {
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    if (word.empty() || !(word.front() == '.' || (word.front() >= '0' && word.front() <= '9'))) return false;
    return parse_f32(word).has_value();
}

/// Each part of "v/vt/vn" empty or a whole number the OBJ reader holds
/// without wrapping.
bool is_corner(std::string_view word) {
    while (true) {
        const std::size_t slash = word.find('/');
        const std::string_view part = word.substr(0, slash);
        if (!part.empty()) {
            std::int32_t index = 0;
            const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), index);
            if (error != std::errc() || end != part.data() + part.size()) return false;
        }
        if (slash == std::string_view::npos) return true;
        word.remove_prefix(slash + 1);
    }
}

}  // namespace

void check_obj_numbers(std::string_view text, const std::string& file) {
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        // Lines end as the OBJ reader ends them: "\n", "\r\n" or "\r".
        const std::size_t newline = text.find_first_of("\r\n");
        std::string_view rest = text.substr(0, newline);
        if (newline == std::string_view::npos) {
            text = {};
        } else {
            const bool pair = text[newline] == '\r' && newline + 1 < text.size() && text[newline + 1] == '\n';
            text.remove_prefix(newline + (pair ? 2 : 1));
        }
        rest = rest.substr(0, rest.find('#'));

        std::string_view keyword;
        bool first = true;
        while (true) {
            while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
            if (rest.empty()) break;
            std::size_t end = 0;
            while (end < rest.size() && !is_blank(rest[end])) ++end;
            const std::string_view word = rest.substr(0, end);
            rest.remove_prefix(end);
            if (first) {
                keyword = word;
                first = false;
                continue;
            }
            if ((keyword == "v" || keyword == "vn" || keyword == "vt") && !is_real(word)) {
                throw LoadError::parse(fmt::format("OBJ line {}: invalid number `{}` in {}", line, word, file));
            }
            if (keyword == "f" && !is_corner(word)) {
                throw LoadError::parse(fmt::format("OBJ line {}: invalid face index `{}` in {}", line, word, file));
            }
        }
    }
}

}  // namespace common_compiler::mesh
