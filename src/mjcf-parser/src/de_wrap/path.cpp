/*
 * Turns the reader's chain of segments into the short text shown for a field, and tells whether a
 * path has anything worth showing.
 */
#include "mjcf/de_wrap/path.hpp"

#include <algorithm>

namespace mjcf::de_wrap {

std::string path_text(std::span<const Segment> segments) {
    if (segments.empty()) return ".";
    const std::string* attribute = nullptr;
    // Searches from the innermost segment outwards, so the nearest element wins: keys "worldbody",
    // "geom", "@size" give "geom@size".
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        const bool is_attribute = it->kind == Segment::Kind::Key && !it->text.empty() && it->text.front() == '@';
        if (is_attribute) {
            if (attribute == nullptr) attribute = &it->text;
        } else if (it->kind == Segment::Kind::Key || it->kind == Segment::Kind::Variant) {
            return attribute == nullptr ? it->text : it->text + *attribute;
        }
    }
    if (attribute != nullptr) return *attribute;
    const Segment& last = segments.back();
    // Reached only without a key or variant: a last index of 3 gives "[3]".
    if (last.kind == Segment::Kind::Index) return std::string("[").append(std::to_string(last.index)).append("]");
    return "?";
}

bool Path::shown_in_error() const noexcept {
    return std::any_of(segments.begin(), segments.end(),
                       [](const Segment& s) { return s.kind != Segment::Kind::Opaque; });
}

}  // namespace mjcf::de_wrap
