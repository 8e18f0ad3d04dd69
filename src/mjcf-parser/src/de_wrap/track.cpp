/*
 * Collects what a deserializer skipped or failed on and renders it as text. Track keeps one
 * failure path and a list of skipped paths, each stamped with the location held at the time it was
 * added, and ignored() moves the entries out of an expiring Track. IgnoredDisplay then arranges
 * such entries by source file and line, both read back out of the location text.
 */
#include "mjcf/de_wrap/track.hpp"

#include "mjcf/pre_parse.hpp"
#include "mjcf/utils.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

namespace mjcf::de_wrap {
namespace {

bool is_unicode_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The line of "at line: N": the first word after it, an optional "+" and
// digits; none for line 0 or anything else.
std::optional<std::size_t> line_of(std::string_view location) {
    const std::size_t at = location.find("at line: ");
    if (at == std::string_view::npos) return std::nullopt;
    // 9 is the length of "at line: ", so "at line: 42 column 7" leaves "42 column 7" and the word
    // cut from it is "42".
    std::string_view rest = location.substr(at + 9);
    while (!rest.empty() && is_unicode_space(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !is_unicode_space(rest[end])) ++end;
    const auto line = utils::parse_unsigned<std::uint64_t>(rest.substr(0, end));
    if (!line || *line == 0) return std::nullopt;
    return static_cast<std::size_t>(*line);
}

}  // namespace

std::string Ignored::text() const { return location ? path_text + " " + *location : path_text; }

void Track::record_failure(Path path) {
    // The first path recorded wins; later calls leave it alone, so callers further out cannot
    // replace it.
    if (!error_path) error_path = std::move(path);
}

void Track::add_ignored(std::string path_text) {
    if (path_text.find("__info") != std::string::npos) return;
    // The location is copied, because later entries may share it.
    recorded.push_back({std::move(path_text), location});
}

std::vector<Ignored> Track::ignored() && {
    std::set<std::string_view> elements;
    for (const Ignored& entry : recorded)
        if (entry.path_text.find('@') == std::string::npos) elements.insert(entry.path_text);
    std::vector<Ignored> kept;
    for (Ignored& entry : recorded) {
        const std::size_t at = entry.path_text.find('@');
        if (at != std::string::npos && elements.contains(std::string_view(entry.path_text).substr(0, at))) continue;
        kept.push_back(std::move(entry));
    }
    return kept;
}

std::string Error::text() const {
    std::string out = path.shown_in_error() ? path.text() + ": " : std::string();
    out += message;
    if (location) out += " " + *location;
    return out;
}

std::string IgnoredDisplay::text() const {
    std::vector<const Ignored*> ungrouped;
    std::map<std::filesystem::path, std::vector<std::pair<std::size_t, const Ignored*>>> files;
    for (const Ignored& entry : entries) {
        const auto file = entry.location ? pre_parse::get_mjcf_file_path(*entry.location) : std::nullopt;
        const auto line = entry.location ? line_of(*entry.location) : std::nullopt;
        // An entry needs both a file and a line to be grouped; the others are printed first, in
        // the order they were recorded.
        if (!file || file->empty() || !line) {
            ungrouped.push_back(&entry);
            continue;
        }
        files[*file].emplace_back(*line, &entry);
    }
    std::string out;
    for (const Ignored* entry : ungrouped) {
        if (!out.empty()) out += '\n';
        out += entry->text();
    }
    for (auto& [file, lines] : files) {
        // Entries on one line are ordered by path text, since std::sort does not keep the order of
        // equal elements.
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second->path_text < b.second->path_text;
        });
        // The newline goes before a block, so the text never ends in one that this function added.
        if (!out.empty()) out += '\n';
        out += fmt::format("In file: {} :", file.string());
        for (const auto& [line, entry] : lines) out += fmt::format("\n  {} at line: {}", entry->path_text, line);
    }
    return out;
}

}  // namespace mjcf::de_wrap
