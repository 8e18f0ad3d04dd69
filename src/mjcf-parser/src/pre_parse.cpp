/*
 * Expands an MJCF text into one XML text in which the includes are written out and each written
 * element carries a __info attribute with its line and file. A Walker parses one file and copies
 * its nodes to the output; on an include it starts another Walker, and all of them share one
 * Expansion for the output, the limits and the cycle check. Nodes must be visited in document
 * order, since the line counter only moves forward. get_mjcf_file_path later reads the file name
 * back from the location text.
 */
#include "mjcf/pre_parse.hpp"

#include "mjcf/error.hpp"
#include "mjcf/limits.hpp"
#include "mjcf/xml_text.hpp"

#include <common_compiler/xml_document.hpp>
#include <vorrik_utils/path.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace mjcf::pre_parse {
namespace {

// Attribute values stay as written: no reference expansion, no white-space
// conversion, no end-of-line normalisation.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_declaration | pugi::parse_ws_pcdata;

// State shared by the walkers of one expansion.
struct Expansion {
    // Output, source and guard are borrowed, so they must outlive the expansion.
    std::string& out;
    const common_compiler::AsyncLoad2Buf& source;
    common_compiler::CycleIncludeChecker& guard;
    // Not reset at a file boundary: elements of an included file count as nested in those around
    // the include.
    std::size_t element_depth = 0;
    std::size_t include_depth = 0;
    // A running total that is never lowered, unlike the two depths.
    std::size_t elements = 0;
};

// Needed for the location text, which is written inside double quotes: a file named a\"b.xml would
// otherwise end the attribute early.
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
}

// One file being expanded.
class Walker {
public:
    // Keeps a view of the bytes and a reference to the optional path, so both must live until run
    // has finished.
    Walker(Expansion& expansion, std::string_view bytes, const std::optional<std::filesystem::path>& file,
           bool is_root)
        : expansion_(expansion), bytes_(bytes), file_(file), is_root_(is_root) {
        if (file_) suffix_ = " in: " + vorrik_utils::path::display(*file_);
    }

    void run() {
        pugi::xml_document document;
        if (auto failure = common_compiler::load_xml_document(document, bytes_, kParseOptions)) {
            if (failure->kind == common_compiler::XmlLoadFailure::Kind::DocumentType)
                fail_at("a document type declaration is not supported: entities are never declared or read",
                        static_cast<std::size_t>(failure->offset));
            fail_at(failure->description, static_cast<std::size_t>(failure->offset));
        }
        for (pugi::xml_node node : document.children()) walk(node);
    }

private:
    [[noreturn]] void fail_at(std::string_view description, std::size_t offset) {
        const std::size_t end = std::min(offset, bytes_.size());
        const auto lines = std::count(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(end), '\n');
        throw ParseError::xml(fmt::format("{}\n at line: {}", description, 1 + lines));
    }

    // Counts the line feeds up to `position`; the bytes passed over must be
    // UTF-8.
    std::size_t advance_line(std::size_t position) {
        position = std::min(position, bytes_.size());
        // A position already passed leaves the counter alone and returns the current line.
        if (position <= last_position_) return line_;
        // Looks only at the bytes since the last call, so each byte is counted once however many
        // elements the file has.
        const std::string_view passed = bytes_.substr(last_position_, position - last_position_);
        if (!vorrik_utils::is_utf8(passed)) throw ParseError::xml("Invalid UTF-8");
        line_ += static_cast<std::size_t>(std::count(passed.begin(), passed.end(), '\n'));
        last_position_ = position;
        return line_;
    }

    void check_references(std::string_view raw, std::size_t offset) {
        if (const auto reference = xml_text::first_unknown_reference(raw))
            fail_at(xml_text::unknown_reference_message(*reference), offset);
    }

    // Moves the line counter past the start tag and checks its attributes.
    std::size_t start_tag(pugi::xml_node element) {
        const auto start = static_cast<std::size_t>(element.offset_debug());
        // Clipping the start keeps substr from throwing when the offset lies beyond the text.
        const xml_text::StartTag tag = xml_text::scan_start_tag(bytes_.substr(std::min(start, bytes_.size())));
        const std::size_t line = advance_line(start + tag.end + 1);
        // Found by scanning the raw text, because pugixml accepts repeated attributes without an
        // error. The scan's offsets are relative to the tag, so the start is added to make them
        // offsets in the file.
        if (tag.duplicate)
            throw ParseError::xml(fmt::format(
                "{}\n at line: {}",
                xml_text::duplicated_attribute_message(start + tag.duplicate->first, start + tag.duplicate->second),
                line));
        // Parsing leaves references unexpanded, so an unknown one would otherwise pass into the
        // output unnoticed.
        for (pugi::xml_attribute attribute : element.attributes())
            if (const auto reference = xml_text::first_unknown_reference(attribute.value()))
                throw ParseError::xml(
                    fmt::format("{}\n at line: {}", xml_text::unknown_reference_message(*reference), line));
        return line;
    }

    void enter_element(std::size_t line) {
        // Counted before the comparison, so exactly kMaxElementDepth levels are allowed. The
        // matching decrement stands at the end of walk_element; after a throw the whole expansion
        // is abandoned.
        if (++expansion_.element_depth > kMaxElementDepth)
            throw ParseError::xml(
                fmt::format("elements nested deeper than {} levels at line: {}{}", kMaxElementDepth, line, suffix_));
        if (++expansion_.elements > kMaxExpandedElements)
            throw ParseError::xml(fmt::format("more than {} elements with the includes written out at line: {}{}",
                                              kMaxExpandedElements, line, suffix_));
    }

    void walk_children(pugi::xml_node element) {
        for (pugi::xml_node child : element.children()) walk(child);
    }

    void walk(pugi::xml_node node) {
        std::string& out = expansion_.out;
        switch (node.type()) {
            case pugi::node_element: walk_element(node); break;
            case pugi::node_pcdata:
                // The text is copied as written, references included, so they are checked but not
                // escaped a second time.
                check_references(node.value(), static_cast<std::size_t>(node.offset_debug()));
                out += node.value();
                break;
            case pugi::node_cdata:
                // The parser strips the CDATA markers. Writing them back keeps characters such as
                // '<' in the content from being read as markup.
                out += "<![CDATA[";
                out += node.value();
                out += "]]>";
                break;
            case pugi::node_comment:
                out += "<!--";
                out += node.value();
                out += "-->";
                break;
            case pugi::node_pi:
                out += "<?";
                out += node.name();
                // An instruction without content is written without a trailing space.
                if (*node.value() != '\0') {
                    out += ' ';
                    out += node.value();
                }
                out += "?>";
                break;
            case pugi::node_declaration:
                // A declaration in the middle of the expanded text would not
                // be well-formed; only the document's own is kept.
                if (!is_root_) break;
                out += "<?";
                out += node.name();
                for (pugi::xml_attribute attribute : node.attributes()) {
                    out += ' ';
                    out += attribute.name();
                    out += "=\"";
                    out += attribute.value();
                    out += '"';
                }
                out += "?>";
                break;
            default: break;
        }
    }

    void walk_element(pugi::xml_node element) {
        const std::string_view name = element.name();
        // Must come before the children are walked, as they move the line counter past this
        // element.
        const std::size_t line = start_tag(element);
        enter_element(line);
        if (name == "include") {
            // The include tag itself is not written. The included content comes first, followed by
            // any children of the include element.
            read_include(element, line);
            walk_children(element);
        } else if (name == "mujoco" && !is_root_) {
            // Drops the root tag of an included file and places its children directly where the
            // include stood. The main file's own mujoco element is written like any other.
            walk_children(element);
        } else {
            write_element(element, line);
        }
        --expansion_.element_depth;
    }

    void write_element(pugi::xml_node element, std::size_t line) {
        std::string& out = expansion_.out;
        const std::string_view name = vorrik_utils::is_utf8(element.name()) ? element.name() : "unknown";
        out += '<';
        out += name;
        out += " __info=\"";
        append_escaped(out, fmt::format("at line: {}{}", line, suffix_));
        out += '"';
        for (pugi::xml_attribute attribute : element.attributes()) {
            out += ' ';
            out += attribute.name();
            out += "=\"";
            // A single-quoted value may hold a double quote, which would end
            // the rebuilt value early.
            for (const char* c = attribute.value(); *c != '\0'; ++c) {
                // Other characters are copied unchanged: the value still holds its references as
                // written, so escaping '&' here would turn &lt; into &amp;lt;.
                if (*c == '"') out += "&quot;";
                else out += *c;
            }
            out += '"';
        }
        // An element without child nodes is written in the short form, so <a></a> becomes <a/>.
        // White space between the tags is kept as a child and prevents this.
        if (!element.first_child()) {
            out += "/>";
            return;
        }
        out += '>';
        walk_children(element);
        out += "</";
        out += name;
        out += '>';
    }

    void read_include(pugi::xml_node include, std::size_t line) {
        const pugi::xml_attribute file_attribute = include.attribute("file");
        if (!file_attribute)
            throw ParseError::xml(fmt::format("include element must have `file` attribute at line: {}", line));
        const std::string_view value = file_attribute.value();
        // Includes are resolved against the including file, so a text without a path cannot
        // contain any.
        if (!file_)
            throw ParseError(ParseError::InvalidPath{std::filesystem::path(std::string(value)),
                                                     "relative include cannot be resolved without a source file path"});
        if (!vorrik_utils::is_utf8(value)) throw ParseError::xml("Invalid UTF-8 in include file path");
        // Tested before the depth is raised: with a limit of 4, a fourth nested include is read
        // and a fifth is refused.
        if (expansion_.include_depth >= kMaxIncludeDepth)
            throw ParseError::xml(
                fmt::format("includes nested deeper than {} files at line: {}{}", kMaxIncludeDepth, line, suffix_));
        // Relative to the including file and not to the main one: \"hand.xml\" in m/arm/arm.xml
        // means m/arm/hand.xml. Normalising first gives the cycle check and the loader the same
        // spelling.
        const std::filesystem::path path =
            vorrik_utils::path::normalize_path(file_->parent_path() / std::filesystem::path(std::string(value)));
        // Declared outside the try block so that the entry is still held while the included file
        // is expanded.
        std::optional<common_compiler::IncludeGuard> entered;
        try {
            entered.emplace(expansion_.guard.enter(path));
        } catch (const common_compiler::CycleIncludeErr& error) {
            throw ParseError(ParseError::CycleInclude{error});
        } catch (const common_compiler::LoadError& limit) {
            throw ParseError::xml(fmt::format("{} at line: {}{}", limit.what(), line, suffix_));
        }
        // Owns the bytes that the nested Walker only views, so it has to stay alive until run
        // returns.
        common_compiler::Bytes loaded;
        try {
            loaded = expansion_.source.try_load_async(path).get();
        } catch (const vorrik_utils::path::PathError& error) {
            throw ParseError(ParseError::Io{error});
        }
        ++expansion_.include_depth;
        // Construction and run belong in one expression. The path converts to a temporary optional
        // to which the Walker keeps a reference, and that temporary ends with this statement.
        Walker(expansion_,
               std::string_view(reinterpret_cast<const char*>(loaded.data()), loaded.size()), path, false)
            .run();
        --expansion_.include_depth;
    }

    Expansion& expansion_;
    std::string_view bytes_;
    const std::optional<std::filesystem::path>& file_;
    bool is_root_;
    std::string suffix_;
    // Between calls, line_ is one more than the number of line feeds before last_position_.
    std::size_t last_position_ = 0;
    std::size_t line_ = 1;
};

}  // namespace

// A caller that passes its own guard extends the cycle check to files it has already entered; with
// null, the check covers this expansion alone.
std::string extend_include_and_info(std::string_view bytes, const std::optional<std::filesystem::path>& source_path,
                                    const common_compiler::AsyncLoad2Buf& source,
                                    common_compiler::CycleIncludeChecker* guard) {
    // Declared before the entry below, so that the entry is destroyed first and never outlives its
    // checker.
    common_compiler::CycleIncludeChecker own_guard;
    common_compiler::CycleIncludeChecker& checker = guard != nullptr ? *guard : own_guard;
    std::optional<common_compiler::IncludeGuard> entered;
    // Entering the main file too lets an include that leads back to it be recognised as a cycle.
    if (source_path) {
        try {
            entered.emplace(checker.enter(*source_path));
        } catch (const common_compiler::CycleIncludeErr& error) {
            throw ParseError(ParseError::CycleInclude{error});
        } catch (const common_compiler::LoadError& limit) {
            throw ParseError::xml(limit.what());
        }
    }
    std::string out;
    // Leaves room for the added location attributes: 1000 bytes of input reserve 1500. It is only
    // an estimate, and the string grows if includes need more.
    out.reserve(bytes.size() + bytes.size() / 2);
    Expansion expansion{out, source, checker};
    Walker(expansion, bytes, source_path, true).run();
    return out;
}

// Reverses the location text written during expansion. In \"at line: 3 in: arm/arm.xml\" the
// marker is found at 10 and the path starts at 15. The first marker counts, so a path that itself
// contains \" in: \" is kept whole, and a text without the marker gives no path.
std::optional<std::filesystem::path> get_mjcf_file_path(std::string_view location) {
    const std::size_t at = location.find(" in: ");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = location.substr(at + 5);
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && space(rest.back())) rest.remove_suffix(1);
    return std::filesystem::path(std::string(rest));
}

}  // namespace mjcf::pre_parse
