/*
 * Splits "/"-separated path text into name, stem and extension without touching the file system.
 * The optional results are views into the caller's text, so that text must outlive them; the last
 * two functions return owned strings.
 */
#include "mjcf/file_name.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

namespace mjcf {
namespace {

// The position of the stem's end: the last "." unless it is the first
// character.
std::size_t dot_of(std::string_view name) noexcept {
    // "a.tar.gz" splits at its last dot, giving the stem "a.tar", while ".ply" is all stem and has
    // no extension.
    const std::size_t dot = name.rfind('.');
    return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::optional<std::string_view> file_name(std::string_view file) noexcept {
    std::optional<std::string_view> last;
    std::size_t start = 0;
    while (start <= file.size()) {
        std::size_t end = file.find('/', start);
        if (end == std::string_view::npos) end = file.size();
        const std::string_view component = file.substr(start, end - start);
        // Empty and "." components are skipped, so "meshes/cube.obj/" still yields "cube.obj".
        if (!component.empty() && component != ".") last = component;
        start = end + 1;
    }
    if (!last || *last == "..") return std::nullopt;
    return last;
}

std::optional<std::string_view> file_stem(std::string_view file) noexcept {
    const auto name = file_name(file);
    if (!name) return std::nullopt;
    return name->substr(0, dot_of(*name));
}

std::optional<std::string_view> file_extension(std::string_view file) noexcept {
    const auto name = file_name(file);
    if (!name) return std::nullopt;
    const std::size_t dot = dot_of(*name);
    if (dot == std::string_view::npos) return std::nullopt;
    // A trailing dot gives an empty extension, not none.
    return name->substr(dot + 1);
}

std::string stem_or_error(std::string_view file) {
    const auto stem = file_stem(file);
    if (!stem) throw ParseError::invalid_model(fmt::format("invalid file {}", file));
    return std::string(*stem);
}

std::string name_or_stem(const std::optional<std::string>& name, const std::optional<std::string>& file) {
    // A name that is set but empty is returned as it is, without falling back to the file.
    if (name) return *name;
    if (!file) return {};
    return stem_or_error(*file);
}

}  // namespace mjcf
