/*
 * Cuts up and builds scene paths as text alone, without checking that the prims they name exist.
 * The split after the final `/` or `}` is the step that prim_part and parent both build on, while
 * the append functions join the pieces back together. A path may hold a variant selection, as in
 * `/A{v=x}B`, where the child follows the brace with no slash between them.
 */
#include "usd_reader/path.hpp"

#include "usd_reader/error.hpp"

#include <fmt/format.h>

namespace usd_reader::path {

bool is_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (c == '/' || c == '.' || c == '{' || c == '}' || c == '[' || c == ']' || c == '<' || c == '>' ||
            c == '@' || c == ' ' || c == '\t' || c == '\n')
            return false;
    return true;
}

namespace {

std::size_t last_element_start(std::string_view path) {
    const auto at = path.find_last_of("/}");
    return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

std::string_view prim_part(std::string_view path) {
    const auto start = last_element_start(path);
    // The search starts at the last element so that a dot inside a variant selection is not taken
    // for the property separator: `/A{v=1.5}B.size` splits at `.size`.
    const auto dot = path.find('.', start);
    return dot == std::string_view::npos ? path : path.substr(0, dot);
}

std::optional<std::string> parent(std::string_view path) {
    if (path.empty() || path == "/") return std::nullopt;
    const auto prim = prim_part(path);
    if (prim.size() != path.size()) return std::string(prim);
    const auto start = last_element_start(prim);
    // A relative single name has the empty path as its parent, and the empty path has none, so a
    // loop over parent() comes to an end.
    if (start == 0) return std::string();
    // Drops the selection together with the child, so the parent of both `/A{v=x}B` and `/A{v=x}`
    // is `/A`.
    if (prim[start - 1] == '}') return std::string(prim.substr(0, prim.rfind('{', start - 1)));
    return start == 1 ? std::string("/") : std::string(prim.substr(0, start - 1));
}

std::string append_property(std::string_view prim, std::string_view name) {
    if (name.empty() || name == ".") throw ReaderError(fmt::format("invalid property name `{}`", name));
    if (prim_part(prim).size() != prim.size())
        throw ReaderError(fmt::format("cannot append property `{}` to property path {}", name, prim));
    return fmt::format("{}.{}", prim, name);
}

std::string append_child(std::string_view prim, std::string_view name) {
    if (prim == "/") return fmt::format("/{}", name);
    if (!prim.empty() && prim.back() == '}') return fmt::format("{}{}", prim, name);
    return fmt::format("{}/{}", prim, name);
}

bool is_absolute_prim_path(std::string_view path) {
    if (path == "/") return true;
    if (path.size() < 2 || path.front() != '/') return false;
    path.remove_prefix(1);
    while (true) {
        const auto slash = path.find('/');
        // An empty piece is not a name, which rejects `/A//B` as well as a trailing slash.
        if (!is_name(path.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace usd_reader::path
