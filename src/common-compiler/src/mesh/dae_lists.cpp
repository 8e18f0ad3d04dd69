#include "dae_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace common_compiler::mesh {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// The index lists the COLLADA reader walks until their text ends: a word
/// that is not a whole number stops it from moving on, and it loops.
bool is_index_list(std::string_view name) { return name == "p" || name == "vcount" || name == "h" || name == "v"; }

/// The lists the COLLADA reader reads as real numbers; a word that is not
/// one makes it throw and lose the node or mesh it was building.
bool is_real_list(std::string_view name) {
    return name == "float_array" || name == "float" || name == "color" || name == "matrix" || name == "translate" || name == "rotate" ||
           name == "scale" || name == "lookat" || name == "skew" || name == "bind_shape_matrix";
}

/// A real number as the reader writes them: a sign, digits with a point or
/// a point and digits, an exponent; or nan, inf or infinity in any case.
bool is_real(std::string_view word) {
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "nan" || lower == "inf" || lower == "infinity") return true;
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < word.size() && is_digit(word[at])) ++at;
        return at > start;
    };
    const bool whole = digits();
    bool fraction = false;
    if (at < word.size() && word[at] == '.') {
        ++at;
        fraction = digits();
    }
    if (!whole && !fraction) return false;
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == word.size();
}

/// How many reals the reader takes from a transform, colour or scalar; it
/// throws from the middle of its node when the text holds fewer.
std::size_t reals_needed(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    if (name == "matrix" || name == "bind_shape_matrix") return 16;
    if (name == "lookat") return 9;
    if (name == "skew") return 7;
    if (name == "rotate") return 4;
    if (name == "translate" || name == "scale") return 3;
    if (name == "float") return 1;
    // A light's colour is RGB, an effect's RGBA.
    if (name == "color") return node.parent().parent().parent().name() == std::string_view("light") ? 3 : 4;
    return 0;
}

bool is_text(const pugi::xml_node& node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

std::size_t word_count(const pugi::xml_node& list) {
    std::size_t words = 0;
    for (const pugi::xml_node text : list.children()) {
        if (!is_text(text)) continue;
        const std::string_view value = text.value();
        for (std::size_t at = 0; at < value.size(); ++at) {
            if (!is_list_space(value[at]) && (at == 0 || is_list_space(value[at - 1]))) ++words;
        }
    }
    return words;
}

/// The whole numbers of the list added up, saturating; other words count 0.
unsigned __int128 sum_of_words(const pugi::xml_node& list) {
    constexpr unsigned __int128 kMax = UINT64_MAX;
    unsigned __int128 sum = 0;
    for (const pugi::xml_node text : list.children()) {
        if (!is_text(text)) continue;
        unsigned __int128 word = 0;
        for (const char c : std::string_view(text.value())) {
            if (is_digit(c)) {
                word = std::min(word * 10 + static_cast<unsigned>(c - '0'), kMax);
            } else {
                sum = std::min(sum + word, kMax);
                word = 0;
            }
        }
        sum = std::min(sum + word, kMax);
    }
    return sum;
}

bool is_primitive(std::string_view name) {
    return name == "triangles" || name == "polylist" || name == "polygons" || name == "tristrips" || name == "trifans" || name == "lines" ||
           name == "linestrips";
}

bool is_value_array(std::string_view name) { return name.size() > 6 && name.substr(name.size() - 6) == "_array"; }

class ListCheck final : public pugi::xml_tree_walker {
public:
    ListCheck(std::size_t file_bytes, const std::string& quoted_path) : file_bytes_(file_bytes), quoted_path_(quoted_path) {}

    bool for_each(pugi::xml_node& node) override {
        if (node.type() != pugi::node_element) return true;
        // Every value a count announces takes at least one byte of the file;
        // the reader reserves room for all of them before reading one.
        if (const pugi::xml_attribute count = node.attribute("count"); count && count.as_ullong() > file_bytes_) {
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} declares a count of {}, more than a file of {} bytes can hold",
                                               quoted_path_, node.name(), node.offset_debug(), count.value(), file_bytes_));
        }
        if (is_value_array(node.name())) check_value_count(node);
        const bool list = is_index_list(node.name()) || is_real_list(node.name()) || is_value_array(node.name());
        // The reader takes a list's values from its first text only.
        if (const pugi::xml_node element = node.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_element; });
            list && element) {
            throw LoadError::parse(fmt::format("{}: the list <{}> at byte {} holds an element <{}>", quoted_path_, node.name(),
                                               node.offset_debug(), element.name()));
        }
        if (is_index_list(node.name()) || is_real_list(node.name())) {
            for (const pugi::xml_node text : node.children()) {
                if (is_text(text)) check_words(node, text.value(), is_index_list(node.name()));
            }
        }
        if (const std::size_t needed = reals_needed(node); word_count(node) < needed) {
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} holds {} numbers, fewer than the {} it takes", quoted_path_, node.name(),
                                               node.offset_debug(), word_count(node), needed));
        }
        check_children(node);
        check_index_counts(node);
        check_texture_name(node);
        check_mesh_part(node);
        return true;
    }

private:
    /// The reader takes every source, vertices and primitive anywhere below
    /// a <mesh> as that mesh's own, though the checks of its references see
    /// only the mesh's children: one deeper down mixes two meshes' inputs.
    void check_mesh_part(const pugi::xml_node& node) const {
        const std::string_view name = node.name();
        if (name != "source" && name != "vertices" && !is_primitive(name)) return;
        for (pugi::xml_node above = node.parent().parent(); above; above = above.parent()) {
            if (above.name() != std::string_view("mesh")) continue;
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} lies inside <{}> below the <mesh> at byte {}, which the COLLADA reader "
                                               "would take it into",
                                               quoted_path_, name, node.offset_debug(), node.parent().name(), above.offset_debug()));
        }
    }

    /// A texture that names no image of the file is taken as the file of
    /// its name with ".jpg" added, in a string of at most 1,023 bytes; the
    /// reader stops the program when the name does not fit.
    void check_texture_name(const pugi::xml_node& node) const {
        constexpr std::size_t kLongest = 1023 - std::string_view(".jpg").size();
        if (node.name() != std::string_view("texture")) return;
        if (const std::size_t length = std::string_view(node.attribute("texture").value()).size(); length > kLongest) {
            throw LoadError::parse(fmt::format("{}: the texture name of <texture> at byte {} has {} bytes, more than the {} the COLLADA reader takes",
                                               quoted_path_, node.offset_debug(), length, kLongest));
        }
    }

    /// The reader throws from the middle of a mesh, losing it, on any other
    /// element inside a primitive or inside <vertices>; and it needs a
    /// primitive's VERTEX input.
    void check_children(const pugi::xml_node& node) const {
        const std::string_view name = node.name();
        const bool vertices = name == "vertices";
        if (!vertices && !is_primitive(name)) return;
        // Without a VERTEX input the reader takes its vertex indices from
        // past the end of each list.
        if (!vertices && node.child("p") && !node.find_child_by_attribute("input", "semantic", "VERTEX")) {
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} has no VERTEX input", quoted_path_, name, node.offset_debug()));
        }
        for (const pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) {
                throw LoadError::parse(fmt::format("{}: text or a comment at byte {} is nothing the COLLADA reader reads inside <{}>",
                                                   quoted_path_, child.offset_debug(), name));
            }
            const std::string_view kind = child.name();
            const bool known = kind == "input" || (!vertices && (kind == "p" || kind == "vcount" || kind == "ph" || kind == "extra"));
            if (!known) {
                throw LoadError::parse(fmt::format("{}: <{}> at byte {} is no element the COLLADA reader reads inside <{}>", quoted_path_, kind,
                                                   child.offset_debug(), name));
            }
        }
    }

    /// The reader leaves an array without values unset, then reads it; and
    /// it loses the mesh it was building when an array holds fewer values
    /// than its count.
    void check_value_count(const pugi::xml_node& array) const {
        const pugi::xml_attribute count = array.attribute("count");
        if (count.as_ullong() == 0) {
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} declares no values (count {})", quoted_path_, array.name(),
                                               array.offset_debug(), count ? count.value() : "missing"));
        }
        if (const std::size_t values = word_count(array); values < count.as_ullong()) {
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} holds {} values, fewer than its count of {}", quoted_path_,
                                               array.name(), array.offset_debug(), values, count.value()));
        }
    }

    /// The reader refuses a list of indices that does not fit its primitive's
    /// count, but loses the mesh it was building when it does; and it stops
    /// the program when the lists it read do not add up to the count.
    void check_index_counts(const pugi::xml_node& primitive) const {
        const std::string_view name = primitive.name();
        const bool one_list_each = name == "polygons" || name == "tristrips" || name == "trifans" || name == "linestrips";
        const bool one_list = name == "triangles" || name == "polylist" || name == "lines";
        if (!one_list && !one_list_each) return;
        const std::uint64_t count = primitive.attribute("count").as_ullong();
        const auto lists = [&](std::string_view what, std::uint64_t found, std::uint64_t wanted) {
            if (found != wanted) {
                throw LoadError::parse(fmt::format("{}: <{}> at byte {} declares a count of {} but holds {} {}", quoted_path_, name,
                                                   primitive.offset_debug(), count, found, what));
            }
        };
        const auto p = primitive.children("p");
        const auto p_lists = static_cast<std::uint64_t>(std::distance(p.begin(), p.end()));
        if (one_list_each) lists("<p> lists", p_lists, count);
        // The whole primitive is one list, which a count of 0 leaves out.
        if (one_list) lists("<p> lists", p_lists, count > 0 ? 1 : p_lists);
        if (name == "lines") return;  // the reader mends the count of lines itself
        if (name == "polylist") lists("<vcount> entries", word_count(primitive.child("vcount")), count);
        unsigned __int128 per_vertex = 1;
        for (const pugi::xml_node input : primitive.children("input")) {
            per_vertex = std::max<unsigned __int128>(per_vertex, static_cast<unsigned __int128>(input.attribute("offset").as_ullong()) + 1);
        }
        unsigned __int128 vertices = 0;
        if (name == "triangles") vertices = static_cast<unsigned __int128>(count) * 3;
        if (name == "polylist") vertices = sum_of_words(primitive.child("vcount"));
        const auto text = [](unsigned __int128 value) {
            return std::to_string(static_cast<std::uint64_t>(std::min<unsigned __int128>(value, UINT64_MAX)));
        };
        for (const pugi::xml_node list : primitive.children("p")) {
            const std::size_t indices = word_count(list);
            if (vertices > 0 && indices != vertices * per_vertex) {
                throw LoadError::parse(fmt::format("{}: <p> of <{}> at byte {} holds {} indices, not the {} of {} vertices with {} each",
                                                   quoted_path_, name, list.offset_debug(), indices, text(vertices * per_vertex),
                                                   text(vertices), text(per_vertex)));
            }
            if (vertices == 0 && indices % per_vertex != 0) {
                throw LoadError::parse(fmt::format("{}: <p> of <{}> at byte {} holds {} indices, not a whole number of vertices with {} each",
                                                   quoted_path_, name, list.offset_debug(), indices, text(per_vertex)));
            }
        }
    }

    /// Each word of `text` is a whole number, or with `whole` false a real one.
    void check_words(const pugi::xml_node& list, std::string_view text, bool whole) const {
        for (std::size_t at = 0; at < text.size();) {
            if (is_list_space(text[at])) {
                ++at;
                continue;
            }
            const std::size_t start = at;
            while (at < text.size() && !is_list_space(text[at])) ++at;
            const std::string_view word = text.substr(start, at - start);
            if (whole ? std::all_of(word.begin(), word.end(), is_digit) : is_real(word)) continue;
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} holds `{}`, which is not a {} number", quoted_path_, list.name(),
                                               list.offset_debug(), word, whole ? "whole" : "real"));
        }
    }

    std::size_t file_bytes_;
    const std::string& quoted_path_;
};

}  // namespace

void check_dae_lists(pugi::xml_document& document, std::size_t file_bytes, const std::string& quoted_path) {
    ListCheck check(file_bytes, quoted_path);
    document.traverse(check);
}

void check_dae(std::span<const std::uint8_t> bytes, const std::string& quoted_path) {
    pugi::xml_document document;
    // Parsed as the COLLADA reader parses it, comments and processing
    // instructions kept.
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_full, pugi::encoding_auto);
    if (!result) throw LoadError::parse(fmt::format("{}: {} at byte {}", quoted_path, result.description(), result.offset));
    check_dae_lists(document, bytes.size(), quoted_path);
    check_dae_accessors(document, quoted_path);
    check_dae_references(document, quoted_path);
}

}  // namespace common_compiler::mesh
