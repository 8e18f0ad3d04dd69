#include "formats.hpp"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <string_view>

namespace common_compiler::mesh {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// The index lists the COLLADA reader walks until their text ends: a word
/// that is not a whole number stops it from moving on, and it loops.
bool is_index_list(std::string_view name) { return name == "p" || name == "vcount" || name == "h"; }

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
        // The reader leaves an array without values unset, then reads it.
        if (is_value_array(node.name()) && node.attribute("count").as_ullong() == 0) {
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} declares no values (count {})", quoted_path_, node.name(),
                                               node.offset_debug(), node.attribute("count") ? node.attribute("count").value() : "missing"));
        }
        if (is_index_list(node.name())) {
            for (const pugi::xml_node text : node.children()) {
                if (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata) check_whole_numbers(node, text.value());
            }
        }
        return true;
    }

private:
    void check_whole_numbers(const pugi::xml_node& list, std::string_view text) const {
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (is_space(text[at]) || is_digit(text[at])) continue;
            std::size_t start = at;
            while (start > 0 && !is_space(text[start - 1])) --start;
            std::size_t end = at;
            while (end < text.size() && !is_space(text[end])) ++end;
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} holds `{}`, which is not a whole number", quoted_path_, list.name(),
                                               list.offset_debug(), text.substr(start, end - start)));
        }
    }

    std::size_t file_bytes_;
    const std::string& quoted_path_;
};

}  // namespace

void check_dae_lists(std::span<const std::uint8_t> bytes, const std::string& quoted_path) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) throw LoadError::parse(fmt::format("{}: {} at byte {}", quoted_path, result.description(), result.offset));
    ListCheck check(bytes.size(), quoted_path);
    document.traverse(check);
}

}  // namespace common_compiler::mesh
