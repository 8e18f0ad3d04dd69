/*
 * Holds the parts of `Reader` that do not depend on a record type: tracking the current path and
 * depth, checking and decoding text, and walking over content that no field takes. `Step` and
 * `Depth` keep `chain_` and `depth_` in line with the element being read, and `fail` copies that
 * chain before it throws. Skipped content is still checked and then listed as ignored under its
 * path.
 */
#include "mjcf/de_wrap/reader.hpp"

#include "mjcf/limits.hpp"
#include "mjcf/xml_text.hpp"

#include <vorrik_utils/format.hpp>
#include <vorrik_utils/utf8.hpp>

#include <cstring>

namespace mjcf::de_wrap {
namespace {

constexpr std::string_view kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

// The namespace a prefix is bound to at `element`, searched outwards.
std::string_view namespace_of(pugi::xml_node element, std::string_view prefix) {
    // Starts at the element itself, so an inner declaration hides an outer one for the same
    // prefix.
    const std::string declaration = "xmlns:" + std::string(prefix);
    for (pugi::xml_node node = element; node.type() == pugi::node_element; node = node.parent())
        if (const pugi::xml_attribute bound = node.attribute(declaration.c_str())) return bound.value();
    return {};
}

// True for a prefixed `nil` attribute with a true value, such as `xsi:nil="true"`, if the prefix
// is bound to the schema-instance namespace. The prefix itself may be any word.
bool marked_nil(pugi::xml_node element) {
    for (pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos || name.substr(colon + 1) != "nil") continue;
        const auto value = utils::parse_bool(utils::trim_xml_whitespace(attribute.value()));
        if (value && *value && namespace_of(element, name.substr(0, colon)) == kSchemaInstance) return true;
    }
    return false;
}

}  // namespace

// Pushes one segment for the guard's lifetime; the destructor pops the last one, so steps must end
// in reverse order of their creation.
Reader::Step::Step(Reader& reader, Segment::Kind kind, std::string_view text, bool attribute, std::uint64_t index)
    : reader_(reader) {
    Segment& segment = reader_.chain_.emplace_back();
    segment.kind = kind;
    if (attribute) segment.text += '@';
    segment.text += text;
    segment.index = index;
}

Reader::Step::~Step() { reader_.chain_.pop_back(); }

Reader::Depth::Depth(Reader& reader, pugi::xml_node element) : reader_(reader) {
    if (++reader_.depth_ <= kMaxElementDepth) return;
    // A constructor that throws gets no destructor call, so the count is put back by hand.
    --reader_.depth_;
    // Taken over before failing, so that the error names this element and not the one read before
    // it.
    if (const pugi::xml_attribute info = element.attribute("__info")) reader_.capture_info(info);
    reader_.fail(fmt::format("elements nested deeper than {} levels", kMaxElementDepth));
}

void Reader::fail(std::string message) {
    // The path must be recorded before the throw: unwinding runs the `Step` destructors, which
    // empty the chain.
    track_.record_failure(Path{chain_});
    throw Failure{std::move(message)};
}

void Reader::invalid_type(Text text, std::string_view expected) {
    fail(fmt::format("invalid type: string {}, expected {}", vorrik_utils::format::quoted(decoded(text)), expected));
}

void Reader::check_utf8(std::string_view text) {
    if (!vorrik_utils::is_utf8(text)) fail("invalid utf-8 sequence");
}

std::string Reader::decoded(Text text) {
    check_text(text);
    if (!text.escaped) return std::string(text.raw);
    // Dereferenced without a test because `check_text` has already failed on the references that
    // `decode` refuses.
    return *xml_text::decode(text.raw);
}

void Reader::check_text(Text text) {
    check_utf8(text.raw);
    // CDATA content is not escaped, so a "&" in it is plain text.
    if (!text.escaped) return;
    if (const auto reference = xml_text::first_unknown_reference(text.raw))
        fail(xml_text::unknown_reference_message(*reference));
}

// Takes the first non-empty text or CDATA child: text "a" followed by a CDATA section "b" gives
// "a". The loop still runs to the end, so a child element after the text fails too. No text gives
// an empty result.
Text Reader::element_text(pugi::xml_node element, std::string_view expected) {
    Text text{"", true};
    for (pugi::xml_node child : element.children()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_element) fail(fmt::format("invalid type: map, expected {}", expected));
        if ((type == pugi::node_pcdata || type == pugi::node_cdata) && text.raw.empty())
            text = Text{child.value(), type == pugi::node_pcdata};
    }
    return text;
}

void Reader::add_ignored() { track_.add_ignored(path_text(chain_)); }

void Reader::capture_info(pugi::xml_attribute info) { track_.location = decoded(Text{info.value(), true}); }

void Reader::check_attributes(pugi::xml_node element) {
    // The list is a member, cleared here and filled again, so its memory is reused between
    // elements.
    attribute_names_.clear();
    for (pugi::xml_attribute attribute : element.attributes())
        attribute_names_.emplace_back(attribute.name(), attribute_names_.size());
    if (!xml_text::first_duplicate(attribute_names_)) return;
    // Only a document that did not pass the pre-pass gets here: name the
    // positions in the text it was parsed from.
    const auto start = static_cast<std::size_t>(element.offset_debug());
    // pugixml gives a negative offset when it has none; the cast makes that huge, the bound check
    // rejects it, and both positions are reported as 0.
    const auto duplicate =
        start < source_.size() ? xml_text::scan_start_tag(source_.substr(start)).duplicate : std::nullopt;
    // Scan offsets count from the element's name: a name at 10 and a repeat at 14 give position
    // 24.
    fail(xml_text::duplicated_attribute_message(duplicate ? start + duplicate->first : 0,
                                                duplicate ? start + duplicate->second : 0));
}

void Reader::skip_attribute(pugi::xml_attribute attribute) {
    const Step step(*this, Segment::Kind::Key, attribute.name(), true);
    // Checked although the value is dropped, so bad UTF-8 or an unknown reference fails in ignored
    // attributes as well.
    check_text(Text{attribute.value(), true});
    add_ignored();
}

void Reader::skip_text(pugi::xml_node text) {
    const Step step(*this, Segment::Kind::Key, "$text");
    check_text(Text{text.value(), text.type() == pugi::node_pcdata});
    add_ignored();
}

void Reader::skip_element(pugi::xml_node element) {
    // Pushed before the depth and attribute checks, so their failures carry this element's name.
    const Step step(*this, Segment::Kind::Key, element.name());
    const Depth depth(*this, element);
    check_attributes(element);
    for (pugi::xml_attribute attribute : element.attributes()) {
        // Sets the location for later failures and is not reported as ignored. The pre-pass writes
        // it first, so the other attributes are checked with the right location.
        if (std::strcmp(attribute.name(), "__info") == 0) {
            capture_info(attribute);
        } else {
            skip_attribute(attribute);
        }
    }
    for (pugi::xml_node child : element.children()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_element) {
            skip_element(child);
        } else if ((type == pugi::node_pcdata || type == pugi::node_cdata) && !utils::is_blank(child.value())) {
            skip_text(child);
        }
    }
    // Comes after the children, so nested entries are listed before the element that holds them.
    add_ignored();
}

// Looks one level up only: a nil mark on the parent counts, one on a grandparent does not.
bool Reader::is_nil(pugi::xml_node element) const {
    return marked_nil(element) || (element.parent().type() == pugi::node_element && marked_nil(element.parent()));
}

}  // namespace mjcf::de_wrap
