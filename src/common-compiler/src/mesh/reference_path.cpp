/*
 * Decodes percent escapes and resolves file references found in mesh files against a base
 * directory. resolve_reference refuses empty, absolute and scheme-led references before it joins
 * and normalizes the path; it does not decode, so escapes must go through percent_decode first.
 */
#include "common_compiler/mesh/reference_path.hpp"

#include "common_compiler/error.hpp"

#include <vorrik_utils/path.hpp>

#include <cctype>

namespace common_compiler {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "scheme:" as URIs begin: a letter, then letters, digits, "+", "-", ".".
bool has_scheme(std::string_view reference) {
    if (reference.empty() || !std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
    for (const char c : reference) {
        // A colon counts only while every character before it may stand in a scheme: "C:part.png"
        // has one, "meshes/a:b.png" stops at the slash and has none.
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

}  // namespace

// Decodes in a single pass: "a%20b" gives 2 * 16 + 0 = 32, a space, while "%2520" becomes "%20"
// and stays so. A "%" without two hex digits after it throws.
std::string percent_decode(std::string_view uri) {
    std::string out;
    out.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            out += uri[i];
            continue;
        }
        const int high = i + 2 < uri.size() ? hex_value(uri[i + 1]) : -1;
        const int low = i + 2 < uri.size() ? hex_value(uri[i + 2]) : -1;
        if (high < 0 || low < 0) throw LoadError::invalid_path(std::string(uri), "broken percent escape");
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::filesystem::path resolve_reference(std::string_view reference, const std::filesystem::path& base_dir) {
    const std::filesystem::path path{std::string(reference)};
    // Must precede the checks below, since front() on an empty view is undefined.
    if (reference.empty()) throw LoadError::invalid_path(path, "empty file reference");
    if (reference.find('\0') != std::string_view::npos) throw LoadError::invalid_path(path, "NUL in file reference");
    // Joining with an absolute right-hand path would drop base_dir altogether.
    if (reference.front() == '/' || reference.front() == '\\') {
        throw LoadError::invalid_path(path, "absolute paths are not allowed in mesh file references");
    }
    // A data: URI has a scheme too and throws here, so a caller has to handle it beforehand.
    if (has_scheme(reference)) {
        throw LoadError::invalid_path(path, "only relative paths and data: URIs are allowed in mesh file references");
    }
    return vorrik_utils::path::normalize_path(base_dir / path);
}

}  // namespace common_compiler
