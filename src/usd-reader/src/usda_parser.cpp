/*
 * Turns USDA text into a Layer in one pass and throws UsdaParseError at the first fault.
 * parse_usda checks the header and starts Parser::parse, which loops over the statements with its
 * own stack of open prim, variant set and variant bodies. The statement methods read one opening
 * or property and push a frame where a body follows, while values and metadata are read by
 * recursive methods. Prims sit in one flat vector and are named by index, because the vector grows
 * while bodies are still open.
 */
#include "usd_reader/usda.hpp"

#include "usd_reader/error.hpp"
#include "usda_lexer.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace usd_reader {
namespace {

using usda::Lexer;
using usda::Token;
using usda::TokenType;

// These words can also be names, so metadata_into looks at the token after them before it treats
// one as a list operation.
bool is_list_op_keyword(const Token& token) {
    return token.type == TokenType::Identifier &&
           (token.text == "prepend" || token.text == "append" || token.text == "delete" || token.text == "add" ||
            token.text == "reorder");
}

// Any other keyword, including the empty one, selects the explicit list and creates it. An
// assignment of `None` or `[]` therefore leaves an explicit empty list, which differs from having
// no list at all.
template <class T>
std::vector<T>& list_op_field(ListOp<T>& op, std::string_view keyword) {
    if (keyword == "prepend") return op.prepended;
    if (keyword == "append") return op.appended;
    if (keyword == "delete") return op.deleted;
    if (keyword == "add") return op.added;
    if (keyword == "reorder") return op.ordered;
    if (!op.explicit_items) op.explicit_items.emplace();
    return *op.explicit_items;
}

/// Metadata keys whose values have a fixed kind, whatever literal holds them.
ValueKind known_metadata_kind(std::string_view key) {
    static constexpr std::pair<std::string_view, ValueKind> known[] = {
        {"metersPerUnit", ValueKind::Double},     {"kilogramsPerUnit", ValueKind::Double},
        {"startTimeCode", ValueKind::Double},     {"endTimeCode", ValueKind::Double},
        {"timeCodesPerSecond", ValueKind::Double}, {"framesPerSecond", ValueKind::Double},
        {"upAxis", ValueKind::Token},             {"defaultPrim", ValueKind::Token},
        {"kind", ValueKind::Token},               {"interpolation", ValueKind::Token},
        {"bindMaterialAs", ValueKind::Token},     {"connectability", ValueKind::Token},
        {"renderType", ValueKind::Token},         {"elementSize", ValueKind::Int},
        {"active", ValueKind::Bool},              {"instanceable", ValueKind::Bool},
        {"hidden", ValueKind::Bool},              {"doc", ValueKind::String},
        {"comment", ValueKind::String},           {"documentation", ValueKind::String},
        {"displayName", ValueKind::String},       {"displayGroup", ValueKind::String},
        {"customData", ValueKind::Dictionary},    {"assetInfo", ValueKind::Dictionary},
        {"customLayerData", ValueKind::Dictionary},
    };
    // None as the result means that the key has no fixed kind, and the value keeps the kind its
    // literal suggests.
    for (const auto& [name, kind] : known)
        if (name == key) return kind;
    return ValueKind::None;
}

// Holds the state of a single parse: the token source, the layer being filled and the number of
// open bodies. The layer is moved out at the end of parse(), so an object serves for one call.
class Parser {
public:
    // The lexer gets its copy of the identifier in the initializer list, before the body moves the
    // string into the layer. The text itself is only viewed and must outlive the parser.
    Parser(std::string_view text, std::string identifier) : lexer_(text, identifier) {
        layer_.identifier = std::move(identifier);
        // Prim 0 is the nameless root. Top-level prims become its children, and parse() starts its
        // stack with this index.
        layer_.prims.emplace_back();
        layer_.prims.front().specifier = Specifier::Def;
    }

    Layer parse();

private:
    // PrimBody covers the root, prims and the bodies of variants, as all of them hold prims and
    // properties. VariantSetBody holds nothing but named variants.
    enum class FrameType { PrimBody, VariantSetBody };
    struct Frame {
        FrameType type;
        // An index and not a pointer, since adding prims may move the vector's elements.
        std::uint32_t prim;
        // Position in the prim's variant_sets; it has meaning for a VariantSetBody frame alone.
        std::size_t variant_set = 0;
    };

    // Consumes the token before testing it, so a mismatch cannot be undone; accept() is the form
    // for optional punctuation.
    Token expect(char punct) {
        Token token = lexer_.next();
        if (!token.is(punct)) unexpected(token, fmt::format("`{}`", punct));
        return token;
    }
    Token expect_type(TokenType type, std::string_view what) {
        Token token = lexer_.next();
        if (token.type != type) unexpected(token, what);
        return token;
    }
    // An End token has no text to quote, so the end of the file gets its own message.
    [[noreturn]] void unexpected(const Token& token, std::string_view expected) const {
        if (token.type == TokenType::End) lexer_.fail(token, fmt::format("unexpected end of file, expected {}", expected));
        lexer_.fail(token, fmt::format("expected {}, got `{}`", expected, token.text));
    }
    bool accept(char punct) {
        if (!lexer_.peek().is(punct)) return false;
        lexer_.next();
        return true;
    }
    // Separators are optional between statements and entries, and a run of several is skipped as
    // one.
    void accept_separator() {
        while (lexer_.peek().is(';') || lexer_.peek().is(',')) lexer_.next();
    }

    double real(const Token& token);
    std::int64_t integer(const Token& token, ValueKind kind);
    void number_into(Value& value, const Token& token, Storage storage);
    void tuple_into(Value& value, std::size_t components, Storage storage);
    void element_into(Value& value, const KindShape& shape);
    Value typed_value(ValueKind kind, std::size_t depth);
    Value generic_value(std::size_t depth);
    Dictionary dictionary(std::size_t depth);
    std::vector<std::string> path_list();
    std::vector<Reference> reference_list();
    std::vector<std::string> string_list();
    void skip_block(char open, char close);

    void metadata_into(Metadata& metadata, bool layer_level);
    void metadata_entry(Metadata& metadata, const std::string& list_op, const Token& key);
    void layer_metadata();
    void sublayers();

    void check_nesting(const std::vector<Frame>& stack, const Token& name) const;
    void prim_statement(std::vector<Frame>& stack, std::uint32_t parent);
    void variant_set_statement(std::vector<Frame>& stack, std::uint32_t prim);
    void variant_statement(std::vector<Frame>& stack, const Frame& frame);
    void property_statement(std::uint32_t prim);
    PropertySpec& property_named(std::uint32_t prim, const std::string& name);

    Lexer lexer_;
    Layer layer_;
    // Raised when a prim or variant body opens and lowered when it closes. Variant set bodies
    // leave it alone, so it can be smaller than the stack.
    std::size_t levels_ = 0;  // prim and variant bodies open now
};

// Reads a number as a double. Unsigned `inf` and `nan` arrive as identifiers, while `-inf` arrives
// as a Number token, so both forms are handled.
double Parser::real(const Token& token) {
    if (token.type == TokenType::Identifier && (token.text == "inf" || token.text == "nan"))
        return token.text == "inf" ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    if (token.type != TokenType::Number) unexpected(token, "a number");
    std::string_view text = token.text;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus. It is put
    // back at the end, which also covers `-inf`.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0.0;
    if (text == "inf") {
        value = std::numeric_limits<double>::infinity();
    } else if (text == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        // The whole token has to be used up. For `1.2.3` the conversion stops after `1.2`, and the
        // leftover text makes it a bad number.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range)
            lexer_.fail(token, fmt::format("number `{}` is out of range", token.text));
        if (error != std::errc() || end != text.data() + text.size() || text == ".")
            lexer_.fail(token, fmt::format("bad number `{}`", token.text));
    }
    return negative ? -value : value;
}

// Reads an integer and checks it against the range of `kind`. Bool kinds also take `true` and
// `false`, and otherwise just 0 and 1.
std::int64_t Parser::integer(const Token& token, ValueKind kind) {
    if (kind == ValueKind::Bool || kind == ValueKind::BoolVec) {
        if (token.is_identifier("true")) return 1;
        if (token.is_identifier("false")) return 0;
    }
    if (token.type != TokenType::Number) unexpected(token, "an integer");
    std::string_view text = token.text;
    // from_chars takes a minus but no plus, so a leading plus is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    const bool unsigned64 = kind == ValueKind::Uint64 || kind == ValueKind::Uint64Vec;
    // Unsigned 64-bit values above the signed maximum are kept by their bit pattern:
    // 18446744073709551615 is stored as -1. Code that reads such a kind has to cast the value back
    // to unsigned.
    if (unsigned64 && error == std::errc::result_out_of_range) {
        std::uint64_t big = 0;
        const auto result = std::from_chars(first, last, big);
        if (result.ec == std::errc() && result.ptr == last) return static_cast<std::int64_t>(big);
    }
    if (error == std::errc::result_out_of_range)
        lexer_.fail(token, fmt::format("integer `{}` is out of range", token.text));
    if (error != std::errc() || end != last) lexer_.fail(token, fmt::format("bad integer `{}`", token.text));
    // The 32-bit signed range is the starting point, and it stays in force for kinds without a
    // case below.
    std::int64_t low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
    switch (kind) {
    case ValueKind::Bool: case ValueKind::BoolVec: low = 0; high = 1; break;
    case ValueKind::Uchar: case ValueKind::UcharVec: low = 0; high = 255; break;
    case ValueKind::Uint: case ValueKind::UintVec: low = 0; high = std::numeric_limits<std::uint32_t>::max(); break;
    case ValueKind::Int64: case ValueKind::Int64Vec:
        low = std::numeric_limits<std::int64_t>::min(); high = std::numeric_limits<std::int64_t>::max(); break;
    // Zero as the lower bound rejects negative input. Values above the upper bound have already
    // returned through the unsigned path.
    case ValueKind::Uint64: case ValueKind::Uint64Vec: low = 0; high = std::numeric_limits<std::int64_t>::max(); break;
    default: break;
    }
    if (value < low || value > high) lexer_.fail(token, fmt::format("integer `{}` is out of range", token.text));
    return value;
}

// Appends one number to the list that matches the storage. value.kind has to be set beforehand,
// since it decides the integer range and the rounding.
void Parser::number_into(Value& value, const Token& token, Storage storage) {
    switch (storage) {
    case Storage::Ints: value.ints.push_back(integer(token, value.kind)); break;
    // The number passes through float on its way to half, so it is rounded at both steps.
    case Storage::Halves: value.halves.push_back(float_to_half(static_cast<float>(real(token)))); break;
    default: {
        const double number = real(token);
        const auto name = kind_name(value.kind);
        const bool single = value.kind == ValueKind::Float || value.kind == ValueKind::FloatVec ||
                            name.ends_with('f') || name.ends_with("fVec");
        // Single-precision kinds are rounded to float although they are stored as doubles, so
        // `0.1` is kept as roughly 0.100000001 and equals what a float would hold.
        value.reals.push_back(single ? static_cast<double>(static_cast<float>(number)) : number);
    }
    }
}

// The count is fixed by the type: too few or too many components fail on the punctuation. One
// comma after the last component is allowed, as in `(1, 2, 3,)`.
void Parser::tuple_into(Value& value, std::size_t components, Storage storage) {
    expect('(');
    for (std::size_t i = 0; i < components; ++i) {
        if (i) expect(',');
        number_into(value, lexer_.next(), storage);
    }
    accept(',');
    expect(')');
}

// Reads one element of a typed value and appends its numbers flat, so an array of tuples is one
// long list that is divided by shape.components. Matrices are written as a tuple of rows: `((1,
// 2), (3, 4))` is stored as 1, 2, 3, 4.
void Parser::element_into(Value& value, const KindShape& shape) {
    switch (shape.storage) {
    case Storage::Ints: case Storage::Halves: case Storage::Reals:
        if (shape.components == 1) {
            number_into(value, lexer_.next(), shape.storage);
        } else if (shape.components == 4 && (value.kind == ValueKind::Matrix2d || value.kind == ValueKind::Matrix2dVec)) {
            expect('(');
            tuple_into(value, 2, shape.storage);
            expect(',');
            tuple_into(value, 2, shape.storage);
            expect(')');
        } else if (shape.components == 9 || shape.components == 16) {
            // Nine components are read as three rows of three, sixteen as four rows of four.
            const std::size_t rows = shape.components == 9 ? 3 : 4;
            expect('(');
            for (std::size_t r = 0; r < rows; ++r) {
                if (r) expect(',');
                tuple_into(value, rows, shape.storage);
            }
            expect(')');
        } else {
            tuple_into(value, shape.components, shape.storage);
        }
        break;
    case Storage::Texts: {
        const bool path = value.kind == ValueKind::PathVec;
        // Path lists need `<...>` tokens. The other text kinds, tokens among them, are written as
        // quoted strings.
        value.texts.push_back(expect_type(path ? TokenType::Path : TokenType::String, path ? "a path" : "a string").text);
        break;
    }
    case Storage::Assets: value.assets.push_back({expect_type(TokenType::Asset, "an asset path").text, {}, {}}); break;
    default: unexpected(lexer_.peek(), "a value");
    }
}

// Reads a value whose type was declared before it, so the literal has to fit that type. `depth`
// counts the dictionaries around it and goes up by one for a nested dictionary.
Value Parser::typed_value(ValueKind kind, std::size_t depth) {
    Value value;
    // `None` is accepted for any type and gives a block, which Stage::attribute_value treats as
    // having no value.
    if (lexer_.peek().is_identifier("None")) {
        lexer_.next();
        value.kind = ValueKind::ValueBlock;
        return value;
    }
    value.kind = kind;
    if (kind == ValueKind::Dictionary) {
        value.dictionary = std::make_shared<Dictionary>(dictionary(depth + 1));
        return value;
    }
    const auto shape = kind_shape(kind);
    if (shape.storage == Storage::Nothing) unexpected(lexer_.peek(), "no value for this type");
    if (!shape.array) {
        element_into(value, shape);
        return value;
    }
    expect('[');
    // Testing for the bracket first allows both `[]` and a comma after the last element.
    while (!accept(']')) {
        element_into(value, shape);
        if (!lexer_.peek().is(']')) expect(',');
    }
    return value;
}

// Reads entries of the form `string name = "x"`, with the key bare or quoted. They are kept in the
// order written, and a repeated key is stored again.
Dictionary Parser::dictionary(std::size_t depth) {
    const Token open = expect('{');
    // Checked before the entries are read, so nested dictionaries stop at the limit and do not use
    // up the call stack.
    if (depth > max_value_nesting)
        lexer_.fail(open, fmt::format("values nested deeper than {} levels", max_value_nesting));
    Dictionary entries;
    while (!accept('}')) {
        const Token type = expect_type(TokenType::Identifier, "a value type");
        const bool array = accept('[');
        if (array) expect(']');
        const auto kinds = kinds_of_type_name(type.text);
        if (!kinds) lexer_.fail(type, fmt::format("unknown type name `{}`", type.text));
        Token key = lexer_.next();
        if (key.type != TokenType::Identifier && key.type != TokenType::String) unexpected(key, "a dictionary key");
        expect('=');
        // The depth is passed on unchanged because typed_value adds the one for a dictionary
        // inside this one.
        entries.emplace_back(key.text, typed_value(array ? kinds->array : kinds->scalar, depth));
        accept_separator();
    }
    return entries;
}

// Reads a metadata value that has no declared type and takes the kind from the literal.
// metadata_entry afterwards adjusts the kind for keys that it knows.
Value Parser::generic_value(std::size_t depth) {
    const Token& next = lexer_.peek();
    if (depth > max_value_nesting)
        lexer_.fail(next, fmt::format("values nested deeper than {} levels", max_value_nesting));
    Value value;
    if (next.is('{')) {
        value.kind = ValueKind::Dictionary;
        value.dictionary = std::make_shared<Dictionary>(dictionary(depth + 1));
        return value;
    }
    if (next.is('[') || next.is('(')) {
        // The closing character is picked before lexer_.next(), because `next` refers to the
        // lexer's buffer and shows something else once the token is taken.
        const char close = next.is('[') ? ']' : ')';
        lexer_.next();
        // An empty list has no item to judge by and stays a string list.
        value.kind = ValueKind::StringVec;
        bool first = true;
        while (!accept(close)) {
            const Token item = lexer_.peek();
            if (first) {
                // The first item fixes the kind of the whole list. Anything other than a path,
                // asset or string, including a nested bracket, makes it a list of doubles, and a
                // later item that does not fit is an error.
                value.kind = item.type == TokenType::Path    ? ValueKind::PathVec
                             : item.type == TokenType::Asset ? ValueKind::AssetPathVec
                             : item.type == TokenType::String ? ValueKind::StringVec
                                                              : ValueKind::DoubleVec;
                first = false;
            }
            if (item.is('(') || item.is('[')) {
                const Value inner = generic_value(depth + 1);
                // Nested lists are flattened, so `[(1, 2), (3, 4)]` becomes 1, 2, 3, 4. An empty
                // inner list counts as strings and is therefore refused.
                if (value.kind != ValueKind::DoubleVec || inner.kind != ValueKind::DoubleVec)
                    lexer_.fail(item, "expected a list of numbers");
                value.reals.insert(value.reals.end(), inner.reals.begin(), inner.reals.end());
            } else {
                element_into(value, kind_shape(value.kind));
            }
            if (!lexer_.peek().is(close)) expect(',');
        }
        return value;
    }
    const Token token = lexer_.next();
    switch (token.type) {
    case TokenType::Number:
        // A dot, an exponent or the letters of `inf` and `nan` make the number a double: `10` is
        // an integer, whereas `1e1` and `-inf` are not.
        if (token.text.find_first_of(".eEin") == std::string::npos) {
            value.kind = ValueKind::Int64;
            value.ints.push_back(integer(token, ValueKind::Int64));
        } else {
            value.kind = ValueKind::Double;
            value.reals.push_back(real(token));
        }
        return value;
    case TokenType::String: value.kind = ValueKind::String; value.texts.push_back(token.text); return value;
    case TokenType::Asset: value.kind = ValueKind::AssetPath; value.assets.push_back({token.text, {}, {}}); return value;
    // A single path is stored as a list with one item, so readers of paths deal with one kind.
    case TokenType::Path: value.kind = ValueKind::PathVec; value.texts.push_back(token.text); return value;
    case TokenType::Identifier:
        if (token.text == "None") {
            value.kind = ValueKind::ValueBlock;
        } else if (token.text == "true" || token.text == "false") {
            value.kind = ValueKind::Bool;
            value.ints.push_back(token.text == "true");
        } else if (token.text == "inf" || token.text == "nan") {
            value.kind = ValueKind::Double;
            value.reals.push_back(real(token));
        } else {
            value.kind = ValueKind::Token;
            // A bare word that has no other meaning is kept as a token, as in `kind = component`.
            value.texts.push_back(token.text);
        }
        return value;
    default: unexpected(token, "a value");
    }
}

// Accepts `None`, one bare path or a bracketed list. `None` and `[]` both give an empty list;
// list_op_field makes the difference between that and no opinion.
std::vector<std::string> Parser::path_list() {
    std::vector<std::string> paths;
    if (lexer_.peek().is_identifier("None")) {
        lexer_.next();
        return paths;
    }
    if (!accept('[')) return {expect_type(TokenType::Path, "a path").text};
    while (!accept(']')) {
        paths.push_back(expect_type(TokenType::Path, "a path").text);
        if (!lexer_.peek().is(']')) expect(',');
    }
    return paths;
}

// Takes a lone string as a list of one. `None` is not handled here, so metadata_entry deals with
// it before the call.
std::vector<std::string> Parser::string_list() {
    if (lexer_.peek().type == TokenType::String) return {lexer_.next().text};
    std::vector<std::string> items;
    expect('[');
    while (!accept(']')) {
        items.push_back(expect_type(TokenType::String, "a string").text);
        if (!lexer_.peek().is(']')) expect(',');
    }
    return items;
}

// Reads `None`, a single reference or a bracketed list. An item is an asset with an optional prim
// path, or a prim path alone, which leaves the asset empty.
std::vector<Reference> Parser::reference_list() {
    std::vector<Reference> references;
    if (lexer_.peek().is_identifier("None")) {
        lexer_.next();
        return references;
    }
    const bool list = accept('[');
    // Without a bracket the loop body runs once and leaves through the break below. With one it
    // goes on until the closing bracket, so an empty list and a trailing comma are both accepted.
    while (!(list && accept(']'))) {
        Reference reference;
        const Token& first = lexer_.peek();
        if (first.type == TokenType::Asset) {
            reference.asset = lexer_.next().text;
            if (lexer_.peek().type == TokenType::Path) reference.prim_path = lexer_.next().text;
        } else {
            reference.prim_path = expect_type(TokenType::Path, "an asset or a prim path").text;
        }
        if (lexer_.peek().is('(')) {
            Metadata ignored;  // layer offsets and custom data of the arc are not applied
            metadata_into(ignored, false);
        }
        references.push_back(std::move(reference));
        if (!list) break;
        if (!lexer_.peek().is(']')) expect(',');
    }
    return references;
}

// Works on tokens and not on characters, so a brace inside a string or comment does not disturb
// the count. For `{ { } }` the depth goes 1, 2, 1, 0.
void Parser::skip_block(char open, char close) {
    expect(open);
    std::size_t depth = 1;
    while (depth) {
        const Token token = lexer_.next();
        if (token.type == TokenType::End) unexpected(token, fmt::format("`{}`", close));
        if (token.is(open)) ++depth;
        if (token.is(close)) --depth;
    }
}

// Reads the value after `name =` and stores it under the name. List operations are gathered into
// one entry per name, while other fields are appended, even when the name is there already.
void Parser::metadata_entry(Metadata& metadata, const std::string& list_op, const Token& key) {
    const auto& name = key.text;
    // Finds or creates the entry of this name and kind, so `prepend references` and `delete
    // references` on separate lines fill one list operation. The reference it returns lasts until
    // something is added to `metadata`.
    auto entry = [&](ValueKind kind) -> Value& {
        for (auto& [existing, value] : metadata)
            if (existing == name && value.kind == kind) return value;
        metadata.emplace_back(name, Value{});
        metadata.back().second.kind = kind;
        return metadata.back().second;
    };
    if (name == "references" || name == "payload") {
        Value& value = entry(name == "payload" ? ValueKind::PayloadListOp : ValueKind::ReferenceListOp);
        // The list operation is copied, extended and then swapped in, so whoever else holds the
        // shared pointer does not see it change.
        auto op = std::make_shared<ReferenceListOp>(value.reference_list_op ? *value.reference_list_op : ReferenceListOp{});
        // Arc metadata inside the list goes into a separate container, so `value` stays valid
        // during this call.
        auto items = reference_list();
        auto& field = list_op_field(*op, list_op);
        field.insert(field.end(), items.begin(), items.end());
        value.reference_list_op = std::move(op);
        return;
    }
    const bool paths = name == "inherits" || name == "specializes";
    const bool tokens = name == "apiSchemas";
    const bool strings = name == "variantSets";
    if (paths || tokens || strings) {
        Value& value = entry(paths ? ValueKind::PathListOp : tokens ? ValueKind::TokenListOp : ValueKind::StringListOp);
        auto op = std::make_shared<TextListOp>(value.text_list_op ? *value.text_list_op : TextListOp{});
        // The comma expression consumes the word `None` and yields an empty list, because
        // string_list would reject that word.
        auto items = paths ? path_list() : lexer_.peek().is_identifier("None") ? (lexer_.next(), std::vector<std::string>{})
                                                                               : string_list();
        auto& field = list_op_field(*op, list_op);
        field.insert(field.end(), items.begin(), items.end());
        value.text_list_op = std::move(op);
        return;
    }
    // Reached only by fields that are not lists, where a word such as `prepend` has no meaning.
    if (!list_op.empty()) lexer_.fail(key, fmt::format("`{}` cannot be used with metadata `{}`", list_op, name));
    if (name == "variants") {
        Value value;
        value.kind = ValueKind::VariantSelectionMap;
        // Selections are written like a dictionary, as in `string shape = "round"`, and start at
        // depth 1 like any outermost dictionary.
        value.dictionary = std::make_shared<Dictionary>(dictionary(1));
        metadata.emplace_back(name, std::move(value));
        return;
    }
    if (name == "relocates") {
        // The content is skipped, and the entry added below records just that relocates were
        // present.
        skip_block('{', '}');
        Value relocates;
        relocates.kind = ValueKind::Relocates;
        metadata.emplace_back(name, std::move(relocates));
        return;
    }
    const ValueKind known = known_metadata_kind(name);
    Value value = generic_value(0);
    // Brings the literal to the key's fixed kind where the two fit: `metersPerUnit = 1` is read as
    // an integer and stored as the double 1.0, and `upAxis = "Y"` changes from string to token. A
    // literal that does not fit, such as `active = 2`, keeps its own kind.
    if (known == ValueKind::Double && (value.kind == ValueKind::Int64 || value.kind == ValueKind::Double)) {
        // The number moves from `ints` to `reals`, since readers pick the list by kind. A value
        // that is a double already has its number in `reals`.
        if (value.kind == ValueKind::Int64) value.reals.push_back(static_cast<double>(value.ints.front()));
        value.ints.clear();
        value.kind = ValueKind::Double;
    } else if (known == ValueKind::Token && (value.kind == ValueKind::String || value.kind == ValueKind::Token)) {
        value.kind = ValueKind::Token;
    } else if (known == ValueKind::Int && value.kind == ValueKind::Int64) {
        value.kind = ValueKind::Int;
    } else if (known == ValueKind::Bool && value.kind == ValueKind::Int64 &&
               (value.ints.front() == 0 || value.ints.front() == 1)) {
        value.kind = ValueKind::Bool;
    }
    metadata.emplace_back(name, std::move(value));
}

// Reads a parenthesized metadata block for the layer, a prim, a property, a reference or a
// sublayer. `layer_level` turns on the special handling of `subLayers`.
void Parser::metadata_into(Metadata& metadata, bool layer_level) {
    expect('(');
    while (!accept(')')) {
        const Token& next = lexer_.peek();
        // A bare string is the documentation comment and is stored under `doc`.
        if (next.type == TokenType::String) {
            Value doc;
            doc.kind = ValueKind::String;
            doc.texts.push_back(lexer_.next().text);
            metadata.emplace_back("doc", std::move(doc));
        } else {
            std::string list_op;
            // Looking two tokens ahead separates `add references = ...`, where `add` is an
            // operation, from `add = ...`, where it is the field name. `next` is still valid here,
            // as peek_second leaves the first token in place.
            if (is_list_op_keyword(next) && lexer_.peek_second().type == TokenType::Identifier)
                list_op = lexer_.next().text;
            const Token key = expect_type(TokenType::Identifier, "a metadata name");
            expect('=');
            if (layer_level && key.text == "subLayers") {
                sublayers();
            } else {
                metadata_entry(metadata, list_op, key);
            }
        }
        accept_separator();
    }
}

// Reads the list straight into layer_.sublayers, in the order written, and does not go through the
// metadata.
void Parser::sublayers() {
    expect('[');
    while (!accept(']')) {
        SublayerEntry entry;
        entry.asset = expect_type(TokenType::Asset, "a sublayer asset path").text;
        if (lexer_.peek().is('(')) {
            Metadata offsets;
            // The offsets share the metadata syntax, so `(offset = 10; scale = 2)` arrives as two
            // integers and is turned into doubles below. Without a block the entry keeps its
            // default values.
            metadata_into(offsets, false);
            for (const auto& [name, value] : offsets) {
                const double number = value.kind == ValueKind::Double ? value.reals.front()
                                      : value.kind == ValueKind::Int64 ? static_cast<double>(value.ints.front())
                                                                       : 0.0;
                if (name == "offset") entry.offset = number;
                if (name == "scale") entry.scale = number;
            }
        }
        layer_.sublayers.push_back(std::move(entry));
        if (!lexer_.peek().is(']')) expect(',');
    }
}

// Finds or creates the property, so `float x = 1` and a later `float x.timeSamples = {...}` fill
// the same spec. The reference is lost once another property or prim is added, which does not
// happen while a property statement is being read.
PropertySpec& Parser::property_named(std::uint32_t prim, const std::string& name) {
    for (auto& property : layer_.prims[prim].properties)
        if (property.name == name) return property;
    layer_.prims[prim].properties.emplace_back().name = name;
    return layer_.prims[prim].properties.back();
}

// Call this before the new body is counted. The path is put together only when the limit has been
// reached, so the usual call costs one comparison.
void Parser::check_nesting(const std::vector<Frame>& stack, const Token& name) const {
    if (levels_ < max_prim_nesting) return;
    std::string path;
    for (std::size_t i = 1; i < stack.size(); ++i) {
        if (stack[i].type != FrameType::PrimBody) continue;
        const auto& spec = layer_.prims[stack[i].prim];
        // A body directly above a variant set frame is a variant, written as a selection: a child
        // B inside it reads `/A{shape=round}B`, with no slash after the brace.
        if (stack[i - 1].type == FrameType::VariantSetBody)
            path += fmt::format("{{{}={}}}", layer_.prims[stack[i - 1].prim].variant_sets[stack[i - 1].variant_set].name,
                                spec.name);
        else
            path += (path.empty() || path.back() != '}' ? "/" : "") + spec.name;
    }
    path += (path.empty() || path.back() != '}' ? "/" : "") + name.text;
    lexer_.fail(name, fmt::format("prim <{}> is nested deeper than {} levels", path, max_prim_nesting));
}

// Reads a prim's opening, such as `def Mesh "Body" (...) {`, and returns with its body still open.
// The loop in parse() reads the body as the new top frame, so nested prims do not deepen the call
// stack.
void Parser::prim_statement(std::vector<Frame>& stack, std::uint32_t parent) {
    const Token keyword = lexer_.next();
    PrimSpec spec;
    spec.line = keyword.line;
    spec.specifier = keyword.text == "def" ? Specifier::Def : keyword.text == "class" ? Specifier::Class : Specifier::Over;
    // The type is optional: in `over "Body"` the name follows the keyword at once.
    if (lexer_.peek().type == TokenType::Identifier) spec.type_name = lexer_.next().text;
    const Token name = expect_type(TokenType::String, "a prim name");
    // These characters have a meaning in paths, and a name that contained one would be split
    // wrongly by the path functions.
    if (name.text.empty() || name.text.find_first_of("/.{}[]<>@ ") != std::string::npos)
        lexer_.fail(name, fmt::format("invalid prim name `{}`", name.text));
    spec.name = name.text;
    check_nesting(stack, name);
    if (lexer_.peek().is('(')) metadata_into(spec.metadata, false);
    expect('{');
    // Taken before the prim is added, on the basis that add_child puts it at the end of
    // layer_.prims.
    const auto index = static_cast<std::uint32_t>(layer_.prims.size());
    // The name token is a separate copy, so the message can still use it after `spec` has been
    // moved away.
    if (!layer_.add_child(parent, std::move(spec))) lexer_.fail(name, fmt::format("duplicate prim `{}`", name.text));
    stack.push_back({FrameType::PrimBody, index});
    ++levels_;
}

// A set that is opened again under the same name is continued, so its variants collect in one
// place. The frame records the set by index for variant_statement.
void Parser::variant_set_statement(std::vector<Frame>& stack, std::uint32_t prim) {
    lexer_.next();
    const std::string name = expect_type(TokenType::String, "a variant set name").text;
    expect('=');
    expect('{');
    auto& sets = layer_.prims[prim].variant_sets;
    std::size_t set = 0;
    while (set < sets.size() && sets[set].name != name) ++set;
    if (set == sets.size()) sets.push_back({name, {}});
    stack.push_back({FrameType::VariantSetBody, prim, set});
}

// Opens one variant, whose body is stored as a prim of its own and can hold whatever a prim body
// holds.
void Parser::variant_statement(std::vector<Frame>& stack, const Frame& frame) {
    const Token name = expect_type(TokenType::String, "a variant name");
    check_nesting(stack, name);
    PrimSpec spec;
    spec.line = name.line;
    spec.name = name.text;
    if (lexer_.peek().is('(')) metadata_into(spec.metadata, false);
    expect('{');
    const auto index = static_cast<std::uint32_t>(layer_.prims.size());
    // The spec is pushed directly and not through add_child, so it is not listed among the prim's
    // children. It is reached through the index stored with its variant set.
    layer_.prims.push_back(std::move(spec));
    // The owner is looked up again by index after the push, which may have moved the prims.
    layer_.prims[frame.prim].variant_sets[frame.variant_set].variants.emplace_back(name.text, index);
    stack.push_back({FrameType::PrimBody, index});
    ++levels_;
}

// Reads one attribute or relationship line, such as `uniform token[] order = [...]` or `prepend
// rel target = </A>`. Several lines may describe one property, so the results are merged into the
// existing spec.
void Parser::property_statement(std::uint32_t prim) {
    std::string list_op;
    if (is_list_op_keyword(lexer_.peek())) list_op = lexer_.next().text;
    bool custom = false, uniform = false;
    // The qualifiers may come in any order. `varying` is accepted and leaves no trace, and
    // `config` is recorded as uniform.
    while (true) {
        const Token& word = lexer_.peek();
        if (word.is_identifier("custom")) custom = true;
        else if (word.is_identifier("uniform") || word.is_identifier("config")) uniform = true;
        else if (!word.is_identifier("varying")) break;
        lexer_.next();
    }
    const Token type = expect_type(TokenType::Identifier, "a property type");
    const bool relationship = type.text == "rel";
    std::string type_name = type.text;
    std::optional<TypeKinds> kinds;
    bool array = false;
    if (!relationship) {
        kinds = kinds_of_type_name(type.text);
        if (!kinds || type.text == "dictionary") lexer_.fail(type, fmt::format("unknown type name `{}`", type.text));
        if (accept('[')) {
            expect(']');
            array = true;
            type_name += "[]";
        }
    }
    const Token name = expect_type(TokenType::Identifier, "a property name");
    std::string field;
    // The lexer gives the dot as separate punctuation, so the field after it is a token of its
    // own.
    if (accept('.')) field = expect_type(TokenType::Identifier, "`connect`, `timeSamples` or `spline`").text;
    PropertySpec& property = property_named(prim, name.text);
    // A new spec has an empty type name and passes. A second line for the same attribute has to
    // repeat the type, array brackets included, so `float x` followed by `double x` fails.
    if (!property.type_name.empty() && property.relationship == relationship && property.type_name != type_name)
        lexer_.fail(type, fmt::format("property `{}` declared again with type `{}`", name.text, type_name));
    property.relationship = relationship;
    property.type_name = relationship ? std::string() : type_name;
    // The flags add up: one line with `custom` or `uniform` is enough, and later lines without the
    // word do not clear it.
    property.custom = property.custom || custom;
    property.uniform = property.uniform || uniform;
    const bool targets = relationship || field == "connect";
    if (!list_op.empty() && !targets) lexer_.fail(name, fmt::format("`{}` applies only to targets and connections", list_op));
    if (!field.empty() && field != "connect" && field != "timeSamples" && field != "spline" && field != "default")
        lexer_.fail(name, fmt::format("unknown property field `{}`", field));
    // Without an equals sign the line is a bare declaration, which creates the property but gives
    // it no value.
    if (accept('=')) {
        // Relationships leave `kinds` unset and all end up in this branch, so the branches that
        // use `kinds` see attributes alone.
        if (targets) {
            auto paths = path_list();
            auto& out = list_op_field(property.targets, list_op);
            out.insert(out.end(), paths.begin(), paths.end());
        } else if (field == "timeSamples") {
            std::vector<TimeSample> samples;
            expect('{');
            while (!accept('}')) {
                const double time = real(lexer_.next());
                expect(':');
                // Samples stay in the order written, with no sorting or removal of equal times. A
                // sample of `None` is stored as a block.
                samples.push_back({time, typed_value(array ? kinds->array : kinds->scalar, 0)});
                if (!lexer_.peek().is('}')) expect(',');
            }
            // A second block of samples for the property replaces the first and is not merged with
            // it.
            property.time_samples = std::move(samples);
        } else if (field == "spline") {
            // The curve is not read; the flag just notes that the property has one.
            skip_block('{', '}');
            property.has_spline = true;
        } else {
            // Reached by a plain assignment and by `.default`, which mean the same here. A later
            // assignment replaces an earlier one.
            property.default_value = typed_value(array ? kinds->array : kinds->scalar, 0);
        }
    }
    if (lexer_.peek().is('(')) metadata_into(property.metadata, false);
}

// Runs until the tokens end, with the body being read on top of the stack. One pass of the loop
// handles one statement or one closing brace.
Layer Parser::parse() {
    if (lexer_.peek().is('(')) metadata_into(layer_.metadata, true);
    std::vector<Frame> stack{{FrameType::PrimBody, 0}};
    while (true) {
        // Copied, because the statement methods push onto the stack and may move its storage.
        const Frame frame = stack.back();
        const Token& token = lexer_.peek();
        if (token.type == TokenType::End) {
            // The text may end only when nothing but the root is open; otherwise a closing brace
            // is missing.
            if (stack.size() == 1) break;
            unexpected(token, "`}`");
        }
        if (frame.type == FrameType::VariantSetBody) {
            // No level is given back here, since opening the set did not count one.
            if (accept('}')) stack.pop_back();
            else variant_statement(stack, frame);
            continue;
        }
        // The root has no brace to close, so a stray `}` at the top falls through to the error at
        // the end.
        if (token.is('}') && stack.size() > 1) {
            lexer_.next();
            stack.pop_back();
            --levels_;
            continue;
        }
        if (token.is_identifier("def") || token.is_identifier("over") || token.is_identifier("class")) {
            prim_statement(stack, frame.prim);
        } else if (token.is_identifier("reorder") &&
                   (lexer_.peek_second().is_identifier("nameChildren") ||
                    lexer_.peek_second().is_identifier("properties") || lexer_.peek_second().is_identifier("rootPrims"))) {
            // `reorder` is also a list operation for targets, which is why the second word is
            // checked first: `reorder rel x` goes on to property_statement.
            lexer_.next();  // child and property order come from the specs themselves
            lexer_.next();
            expect('=');
            string_list();
        } else if (stack.size() > 1 && token.is_identifier("variantSet")) {
            variant_set_statement(stack, frame.prim);
        } else if (stack.size() > 1 && token.type == TokenType::Identifier) {
            // Any other word inside a body is taken as the start of a property. At the top level,
            // where properties are not allowed, it is an error.
            property_statement(frame.prim);
        } else {
            unexpected(token, stack.size() > 1 ? "a prim, a property or `}`" : "a prim");
        }
        accept_separator();
    }
    // Moves the result out, which leaves the parser without a usable layer.
    return std::move(layer_);
}

}  // namespace

// Looks at the first nine characters alone, so it can tell the format before any parsing, and it
// does not throw.
bool is_usda_text(std::string_view bytes) { return bytes.starts_with("#usda 1.0"); }

// Checks the header before the parser starts, because the lexer skips that line as a comment and
// would not notice a wrong version.
Layer parse_usda(std::string_view text, std::string identifier) {
    if (!text.starts_with("#usda ")) throw UsdaParseError(identifier, 1, 1, "missing `#usda 1.0` header");
    const auto end = text.find_first_of("\r\n");
    // `#usda ` is six characters long, so the version starts at offset 6, which is column 7 in the
    // error below, and runs to the end of the line.
    const auto version = text.substr(6, end == std::string_view::npos ? std::string_view::npos : end - 6);
    if (!version.starts_with("1.0")) throw UsdaParseError(identifier, 1, 7, fmt::format("unsupported USDA version `{}`", version));
    return Parser(text, std::move(identifier)).parse();
}

}  // namespace usd_reader
