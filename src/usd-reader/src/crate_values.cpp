/*
 * Turns a 64-bit value representation into a Value, and a time samples representation into pairs
 * of time and Value. unpack chooses the route from the flag bits: array for arrays, inlined for
 * values held in the payload, and for a file offset either element, when plain_type knows the
 * type, or structured for dictionaries, list operations and similar. structured reaches inner
 * values through nested, which calls unpack again one level deeper. Values and the texts they copy
 * are charged to one budget that only shrinks, and a depth limit ends nesting, so both hold across
 * the whole recursion.
 */
#include "crate_values.hpp"

#include "usd_reader/usda.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <fmt/format.h>

namespace usd_reader::crate {
namespace {

constexpr std::uint64_t array_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t inlined_bit = std::uint64_t{1} << 62;
constexpr std::uint64_t compressed_bit = std::uint64_t{1} << 61;
constexpr std::uint64_t payload_mask = (std::uint64_t{1} << 48) - 1;

// How one element of a plain type is stored: 'b' bool, 'c' unsigned char,
// 'i'/'u' 32-bit, 'l'/'L' 64-bit integers, 'h' half, 'f' float, 'd' double,
// 's' string index, 't' token index, 'a' asset path (token index).
struct TypeInfo {
    ValueKind scalar = ValueKind::None;
    // None means there is no array form, as for path expressions, and array then refuses the type.
    ValueKind array = ValueKind::None;
    // Stays 0 for a type that is not plain; unpack tests this to choose between element and
    // structured, and inlined to refuse the type.
    char form = 0;
    // Numbers in one element, matrices counted whole: a 3 by 3 matrix has 9, so each takes 9 * 8 =
    // 72 bytes in the file.
    unsigned components = 0;
    bool quaternion = false;
    bool matrix = false;
};

constexpr std::uint32_t type_dictionary = 31, type_specifier = 42, type_variability = 44, type_time_samples = 46,
                        type_value_block = 51, type_time_code = 56, type_path_expression = 57;

TypeInfo plain_type(std::uint32_t type) {
    using K = ValueKind;
    switch (type) {
    case 1: return {K::Bool, K::BoolVec, 'b', 1};
    case 2: return {K::Uchar, K::UcharVec, 'c', 1};
    case 3: return {K::Int, K::IntVec, 'i', 1};
    case 4: return {K::Uint, K::UintVec, 'u', 1};
    case 5: return {K::Int64, K::Int64Vec, 'l', 1};
    case 6: return {K::Uint64, K::Uint64Vec, 'L', 1};
    case 7: return {K::Half, K::HalfVec, 'h', 1};
    case 8: return {K::Float, K::FloatVec, 'f', 1};
    case 9: return {K::Double, K::DoubleVec, 'd', 1};
    case 10: return {K::String, K::StringVec, 's', 1};
    case 11: return {K::Token, K::TokenVec, 't', 1};
    case 12: return {K::AssetPath, K::AssetPathVec, 'a', 1};
    case 13: return {K::Matrix2d, K::Matrix2dVec, 'd', 4, false, true};
    case 14: return {K::Matrix3d, K::Matrix3dVec, 'd', 9, false, true};
    case 15: return {K::Matrix4d, K::Matrix4dVec, 'd', 16, false, true};
    case 16: return {K::Quatd, K::QuatdVec, 'd', 4, true};
    case 17: return {K::Quatf, K::QuatfVec, 'f', 4, true};
    case 18: return {K::Quath, K::QuathVec, 'h', 4, true};
    case 19: return {K::Vec2d, K::Vec2dVec, 'd', 2};
    case 20: return {K::Vec2f, K::Vec2fVec, 'f', 2};
    case 21: return {K::Vec2h, K::Vec2hVec, 'h', 2};
    case 22: return {K::Vec2i, K::Vec2iVec, 'i', 2};
    case 23: return {K::Vec3d, K::Vec3dVec, 'd', 3};
    case 24: return {K::Vec3f, K::Vec3fVec, 'f', 3};
    case 25: return {K::Vec3h, K::Vec3hVec, 'h', 3};
    case 26: return {K::Vec3i, K::Vec3iVec, 'i', 3};
    case 27: return {K::Vec4d, K::Vec4dVec, 'd', 4};
    case 28: return {K::Vec4f, K::Vec4fVec, 'f', 4};
    case 29: return {K::Vec4h, K::Vec4hVec, 'h', 4};
    case 30: return {K::Vec4i, K::Vec4iVec, 'i', 4};
    case type_time_code: return {K::TimeCode, K::TimeCodeVec, 'd', 1};
    case type_path_expression: return {K::PathExpression, K::None, 's', 1};
    default: return {};
    }
}

// Bytes one component takes in the file, not in a Value. The default covers the 32-bit integers,
// floats and the indexes of strings, tokens and asset paths. A Vec3h element is 3 * 2 = 6 bytes.
std::uint64_t form_bytes(char form) {
    switch (form) {
    case 'b': case 'c': return 1;
    case 'h': return 2;
    case 'l': case 'L': case 'd': return 8;
    default: return 4;
    }
}

bool integer_form(char form) { return form == 'b' || form == 'c' || form == 'i' || form == 'u' || form == 'l' || form == 'L'; }

// Stores one number of a plain type from its integer or real value.
void push_number(Value& value, char form, double real, std::int64_t integer, bool from_integer) {
    // Form 'f' is rounded to float even though the number came as an integer, so it matches what
    // element would have read from a stored float: 16777217 becomes 16777216.
    if (integer_form(form)) value.ints.push_back(from_integer ? integer : static_cast<std::int64_t>(real));
    else if (form == 'h') value.halves.push_back(float_to_half(static_cast<float>(from_integer ? integer : real)));
    else if (form == 'f') value.reals.push_back(static_cast<float>(from_integer ? static_cast<double>(integer) : real));
    else value.reals.push_back(from_integer ? static_cast<double>(integer) : real);
}

// Quaternions are stored imaginary part first; values keep the real part first.
void real_part_first(Value& value, std::size_t first) {
    // Moves the fourth of the four numbers to the front: (0.1, 0.2, 0.3, 1) becomes (1, 0.1, 0.2,
    // 0.3). Exactly one of reals and halves is filled for a quaternion type, so first is an index
    // into that one.
    if (!value.reals.empty()) std::rotate(value.reals.begin() + first, value.reals.begin() + first + 3, value.reals.begin() + first + 4);
    else std::rotate(value.halves.begin() + first, value.halves.begin() + first + 3, value.halves.begin() + first + 4);
}

template <class T>
void read_list_items(Cursor& cursor, std::uint64_t item_bytes, std::vector<T>& out, auto&& read_item) {
    const auto count = cursor.read_count(item_bytes);
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) out.push_back(read_item());
}

// List-op header bits and the order their lists follow.
template <class T>
void read_list_op(Cursor& cursor, ListOp<T>& op, std::uint64_t item_bytes, auto&& read_item) {
    // Each set bit announces a list, and each list is its own count followed by its items. With
    // bits 96 (32 + 64) a prepended list is read, then an appended one, and the others stay empty.
    const auto bits = cursor.read<std::uint8_t>();
    // Bit 1 alone gives an explicit list with no items, which differs from having no explicit list
    // at all.
    if (bits & 1) op.explicit_items.emplace();
    auto list = [&](unsigned bit, std::vector<T>& out) {
        if (bits & bit) read_list_items(cursor, item_bytes, out, read_item);
    };
    if (bits & 2) {
        if (!op.explicit_items) op.explicit_items.emplace();
        read_list_items(cursor, item_bytes, *op.explicit_items, read_item);
    }
    // Nothing in the data names a list, so these calls must keep the stored order, which is not
    // the numeric order of the bits. Swapping two would put items in the wrong list without any
    // error.
    list(4, op.added);
    list(32, op.prepended);
    list(64, op.appended);
    list(8, op.deleted);
    list(16, op.ordered);
}

}  // namespace

// Only references are kept, so the source and the tables must outlive the reader. The budget grows
// with the file plus a fixed 64 MiB: a file of 1 MiB may expand to 1024 + 64 = 1088 MiB, summed
// over all calls on this reader.
ValueReader::ValueReader(const Source& source, const Tables& tables)
    : source_(source), tables_(tables), budget_(1024 * source.bytes.size() + (std::uint64_t{64} << 20)) {}

void ValueReader::spend(const Cursor& cursor, std::uint64_t bytes) {
    // Compared before subtracting, because the unsigned budget would otherwise wrap around to a
    // huge number.
    if (bytes > budget_) cursor.fail("values expand beyond the reader's budget for this file");
    budget_ -= bytes;
}

std::string ValueReader::string_at(Cursor& cursor) {
    const auto index = cursor.read<std::uint32_t>();
    // Strings take two steps, index to strings entry to token. Only the first is checked here, so
    // the entries of strings must already be valid token indexes.
    if (index >= tables_.strings.size()) cursor.fail(fmt::format("string index {} out of range", index));
    const auto& text = tables_.tokens[tables_.strings[index]];
    spend(cursor, text.size());
    return text;
}

std::string ValueReader::token_at(Cursor& cursor) {
    const auto index = cursor.read<std::uint32_t>();
    if (index >= tables_.tokens.size()) cursor.fail(fmt::format("token index {} out of range", index));
    spend(cursor, tables_.tokens[index].size());
    return tables_.tokens[index];
}

std::string ValueReader::path_at(Cursor& cursor) {
    const auto index = cursor.read<std::uint32_t>();
    if (index >= tables_.paths.size()) cursor.fail(fmt::format("path index {} out of range", index));
    auto text = tables_.path_text(index);
    spend(cursor, text.size());
    return text;
}

// Appends one element at the cursor to whatever value already holds, so array can call it
// repeatedly on one Value. It leaves value.kind alone; the caller sets it.
void ValueReader::element(Value& value, std::uint32_t type, Cursor& cursor) {
    const auto info = plain_type(type);
    // Where this element's numbers begin. A type fills either reals or halves and the other stays
    // empty, so the sum is the size of the one in use.
    const auto first = value.reals.size() + value.halves.size();
    for (unsigned c = 0; c < info.components; ++c) {
        switch (info.form) {
        case 'b': case 'c': value.ints.push_back(cursor.read<std::uint8_t>()); break;
        case 'i': value.ints.push_back(cursor.read<std::int32_t>()); break;
        case 'u': value.ints.push_back(cursor.read<std::uint32_t>()); break;
        // Unsigned 64-bit numbers are kept by bit pattern in a signed one: 18446744073709551615
        // arrives as -1, and the value's kind tells how to read it.
        case 'l': case 'L': value.ints.push_back(cursor.read<std::int64_t>()); break;
        case 'h': value.halves.push_back(cursor.read<std::uint16_t>()); break;
        case 'f': value.reals.push_back(cursor.read<float>()); break;
        case 'd': value.reals.push_back(cursor.read<double>()); break;
        case 's': value.texts.push_back(string_at(cursor)); break;
        case 't': value.texts.push_back(token_at(cursor)); break;
        case 'a': value.assets.push_back({token_at(cursor), {}, {}}); break;
        default: break;
        }
    }
    if (info.quaternion) real_part_first(value, first);
}

// Builds a value from the payload alone. The cursor made here reads nothing and only serves to
// report failures.
Value ValueReader::inlined(std::uint32_t type, std::uint32_t payload) {
    Cursor at(source_, "values", 0, source_.bytes.size());
    const auto info = plain_type(type);
    Value value;
    value.kind = info.scalar;
    // Value blocks, the three enumerations and dictionaries have no plain form, so they must be
    // handled before the form check below, which would reject them.
    if (type == type_value_block) {
        value.kind = ValueKind::ValueBlock;
        return value;
    }
    // Relies on the ids 42 to 44 being adjacent; 43, the one between the named constants, is the
    // permission type. The number is stored as found, without a range check.
    if (type >= type_specifier && type <= type_variability) {
        value.kind = type == type_specifier ? ValueKind::Specifier
                     : type == type_variability ? ValueKind::Variability
                                                : ValueKind::Permission;
        value.ints.push_back(payload);
        return value;
    }
    if (type == type_dictionary) {
        value.kind = ValueKind::Dictionary;
        // An inlined dictionary is an empty one, whatever the payload holds.
        value.dictionary = std::make_shared<Dictionary>();
        return value;
    }
    if (info.form == 0 || info.quaternion) at.fail(fmt::format("value type {} cannot be inlined", type));
    if (info.components == 1) {
        switch (info.form) {
        case 'b': case 'c': value.ints.push_back(payload & 0xff); break;
        // The cast to signed extends the sign, also for 64-bit types: payload 0xFFFFFFFF gives -1
        // here and 4294967295 in the unsigned case below.
        case 'i': case 'l': value.ints.push_back(static_cast<std::int32_t>(payload)); break;
        case 'u': case 'L': value.ints.push_back(payload); break;
        case 'h': value.halves.push_back(static_cast<std::uint16_t>(payload)); break;
        // Doubles are inlined as float bits too, so 0x3F800000 gives 1.0 for either type.
        case 'f': case 'd': value.reals.push_back(std::bit_cast<float>(payload)); break;
        default: {
            // Strings, tokens and asset paths inline their index.
            std::string bytes(reinterpret_cast<const char*>(&payload), sizeof payload);
            // Presents the four payload bytes as a tiny source, so that element does the index
            // check, the lookup and the budget charge just as for an index in the file. bytes must
            // stay alive while the cursor reads.
            Source index_source{bytes, source_.file};
            Cursor index(index_source, "values", 0, bytes.size());
            Value texts;
            element(texts, type, index);
            value.texts = std::move(texts.texts);
            value.assets = std::move(texts.assets);
        }
        }
        return value;
    }
    // Vectors inline small integer components; matrices their diagonal.
    const unsigned rows = info.matrix ? (info.components == 4 ? 2 : info.components == 9 ? 3 : 4) : 0;
    for (unsigned c = 0; c < info.components; ++c) {
        // A diagonal entry of an n by n matrix sits at every (n + 1)th place: for n = 3, c = 0, 4
        // and 8 take bytes 0, 1 and 2. Byte 4 stands for off the diagonal and yields 0.
        const unsigned byte = info.matrix ? (c % (rows + 1) == 0 ? c / (rows + 1) : 4) : c;
        // The bytes are signed: a Vec3f with payload 0x0001FF02 becomes (2, -1, 1).
        const std::int64_t v = byte < 4 ? static_cast<std::int8_t>((payload >> (8 * byte)) & 0xff) : 0;
        push_number(value, info.form, 0.0, v, true);
    }
    return value;
}

Value ValueReader::array(std::uint32_t type, bool compressed, std::uint64_t offset) {
    Cursor cursor(source_, "values", 0, source_.bytes.size());
    const auto info = plain_type(type);
    if (info.array == ValueKind::None) cursor.fail(fmt::format("value type {} has no array form", type));
    Value value;
    value.kind = info.array;
    if (offset == 0) return value;  // empty arrays have no data
    cursor.seek(offset);
    const auto& version = tables_.version;
    if (!version.at_least(5, 0)) cursor.read<std::uint32_t>();  // rank, always 1
    // The count grew from 32 to 64 bits at version 7; reading the wrong width would shift
    // everything after it.
    const std::uint64_t count = version.at_least(7, 0) ? cursor.read<std::uint64_t>() : cursor.read<std::uint32_t>();
    const auto element_bytes = form_bytes(info.form) * info.components;
    // Only single numbers have a compressed form; vectors, matrices and quaternions fall to the
    // failure below when marked compressed.
    const bool ints = info.components == 1 && (info.form == 'i' || info.form == 'u' || info.form == 'l' || info.form == 'L');
    const bool reals = info.components == 1 && (info.form == 'f' || info.form == 'd' || info.form == 'h');
    if (compressed && !((ints && version.at_least(5, 0)) || (reals && version.at_least(6, 0))))
        cursor.fail(fmt::format("compressed array of value type {}", type));
    // Short arrays are stored plain even when the compressed bit is set, so the count has to be
    // known before choosing how to read.
    if (!compressed || count < min_compressed_array_size) {
        // Dividing the remaining bytes avoids the overflow that count * element_bytes could have.
        // It also keeps the product in the charge below small.
        if (count > cursor.remaining() / element_bytes) cursor.fail(fmt::format("array count {} larger than the bytes", count));
        spend(cursor, count * info.components * 8);
        for (std::uint64_t i = 0; i < count; ++i) element(value, type, cursor);
        return value;
    }
    if (ints) {
        spend(cursor, count * 8);
        if (info.form == 'l' || info.form == 'L') {
            value.ints = read_compressed_ints64(cursor, count);
        } else {
            // The decoder returns signed numbers. Going through uint32_t first turns -1 back into
            // 4294967295, as element would read it.
            for (const auto v : read_compressed_ints32(cursor, count))
                value.ints.push_back(info.form == 'u' ? static_cast<std::int64_t>(static_cast<std::uint32_t>(v)) : v);
        }
        return value;
    }
    // Compressed real arrays start with one byte naming their scheme.
    const auto code = cursor.read<char>();
    // Real numbers that are all whole are stored as compressed integers, so 1.0, 2.0, 5.0 are kept
    // as 1, 2, 5 and converted here.
    if (code == 'i') {
        spend(cursor, count * 8);
        for (const auto v : read_compressed_ints32(cursor, count)) push_number(value, info.form, 0.0, v, true);
    } else if (code == 't') {
        const auto size = cursor.read<std::uint32_t>();
        if (size > cursor.remaining() / element_bytes) cursor.fail(fmt::format("lookup table size {} larger than the bytes", size));
        // The table is decoded into a scratch Value by element, then each array entry is an index
        // into it: table (0.5, 2.5) with indexes 0, 1, 1 gives 0.5, 2.5, 2.5.
        Value table;
        for (std::uint32_t i = 0; i < size; ++i) element(table, type, cursor);
        spend(cursor, count * 8);
        for (const auto v : read_compressed_ints32(cursor, count)) {
            // A negative index becomes a very large unsigned one, so the single comparison below
            // catches both ends.
            const auto index = static_cast<std::uint32_t>(v);
            if (index >= size) cursor.fail(fmt::format("lookup index {} outside the table of {}", index, size));
            if (info.form == 'h') value.halves.push_back(table.halves[index]);
            else value.reals.push_back(table.reals[index]);
        }
    } else {
        cursor.fail(fmt::format("unknown array compression code {}", static_cast<int>(code)));
    }
    return value;
}

// The offset counts from its own position. With the offset at 100 holding 40, the representation
// is read at 140 and the cursor is left at 148, where the caller's next item begins.
Value ValueReader::nested(Cursor& cursor, std::size_t depth) {
    const auto start = cursor.position();
    const auto offset = cursor.read<std::int64_t>();
    // Offsets may point backwards, but not past byte 0: at position 100, -100 is accepted and -101
    // fails.
    if (offset < 0 && static_cast<std::uint64_t>(-offset) > start) cursor.fail("nested value offset before the file");
    // Adding a negative offset as unsigned wraps around to the right position.
    cursor.seek(start + static_cast<std::uint64_t>(offset));
    // What follows continues after the nested value's representation.
    return unpack(cursor.read<std::uint64_t>(), depth + 1);
}

Value ValueReader::structured(std::uint32_t type, Cursor& cursor, std::size_t depth) {
    Value value;
    // Each helper below sets the kind and reads from the shared cursor, so one case of the switch
    // needs only a kind and a way to read one item.
    auto text_list_op = [&](ValueKind kind, auto&& read_item) {
        value.kind = kind;
        auto op = std::make_shared<TextListOp>();
        read_list_op(cursor, *op, 4, read_item);
        value.text_list_op = std::move(op);
    };
    auto reference_list_op = [&](ValueKind kind, bool payload) {
        value.kind = kind;
        auto op = std::make_shared<ReferenceListOp>();
        // References carry a layer offset in every version, payloads only from version 8. The item
        // size follows: 4 + 4 index bytes, plus 16 for two doubles, gives 24 or 8.
        const bool offsets = !payload || tables_.version.at_least(8, 0);
        read_list_op(cursor, *op, offsets ? 24 : 8, [&] {
            // Braces guarantee left to right evaluation, which the order of the two indexes in the
            // file depends on.
            Reference reference{string_at(cursor), path_at(cursor)};
            if (offsets) cursor.take(16);  // layer offsets are not applied
            // Read although dropped, because the next reference starts only where this dictionary
            // ends.
            if (!payload) structured(type_dictionary, cursor, depth + 1);  // custom data is not kept
            return reference;
        });
        value.reference_list_op = std::move(op);
    };
    auto vector = [&](ValueKind kind, std::uint64_t item_bytes, auto&& read_item) {
        value.kind = kind;
        const auto count = cursor.read_count(item_bytes);
        spend(cursor, count * 8);
        for (std::uint64_t i = 0; i < count; ++i) read_item();
    };
    // Integer list items become text so that all these list operations share TextListOp; the
    // argument only passes the type.
    auto number_text = [&]<class T>(T) { return [&] { return fmt::format("{}", cursor.read<T>()); }; };
    switch (type) {
    case type_dictionary: {
        // Needed besides the check in unpack, since custom data of a reference comes here
        // directly. As offsets can point backwards, a dictionary could otherwise contain itself
        // and never end.
        if (depth > max_value_nesting)
            cursor.fail(fmt::format("values nested deeper than {} levels", max_value_nesting));
        value.kind = ValueKind::Dictionary;
        auto dictionary = std::make_shared<Dictionary>();
        // An entry takes at least 12 bytes: a 4-byte key index and an 8-byte offset to its value.
        const auto count = cursor.read_count(12);
        for (std::uint64_t i = 0; i < count; ++i) {
            spend(cursor, 64);
            auto key = string_at(cursor);
            auto item = nested(cursor, depth);
            dictionary->emplace_back(std::move(key), std::move(item));
        }
        value.dictionary = std::move(dictionary);
        return value;
    }
    case 32: text_list_op(ValueKind::TokenListOp, [&] { return token_at(cursor); }); return value;
    case 33: text_list_op(ValueKind::StringListOp, [&] { return string_at(cursor); }); return value;
    case 34: text_list_op(ValueKind::PathListOp, [&] { return path_at(cursor); }); return value;
    case 35: reference_list_op(ValueKind::ReferenceListOp, false); return value;
    case 36: text_list_op(ValueKind::IntListOp, number_text(std::int32_t{})); return value;
    case 37: text_list_op(ValueKind::Int64ListOp, number_text(std::int64_t{})); return value;
    case 38: text_list_op(ValueKind::UIntListOp, number_text(std::uint32_t{})); return value;
    case 39: text_list_op(ValueKind::UInt64ListOp, number_text(std::uint64_t{})); return value;
    case 55: reference_list_op(ValueKind::PayloadListOp, true); return value;
    case 40: vector(ValueKind::PathVec, 4, [&] { value.texts.push_back(path_at(cursor)); }); return value;
    case 41: vector(ValueKind::TokenVec, 4, [&] { value.texts.push_back(token_at(cursor)); }); return value;
    case 50: vector(ValueKind::StringVec, 4, [&] { value.texts.push_back(string_at(cursor)); }); return value;
    case 48: vector(ValueKind::DoubleVec, 8, [&] { value.reals.push_back(cursor.read<double>()); }); return value;
    case 49:
        // Each item adds two numbers, so reals holds twice as many entries as there are layer
        // offsets.
        vector(ValueKind::LayerOffsetVec, 16, [&] {
            value.reals.push_back(cursor.read<double>());
            value.reals.push_back(cursor.read<double>());
        });
        return value;
    case 45: {
        value.kind = ValueKind::VariantSelectionMap;
        auto selections = std::make_shared<Dictionary>();
        // An entry is two string indexes of 4 bytes, the set's name and the chosen variant.
        const auto count = cursor.read_count(8);
        spend(cursor, count * 64);
        for (std::uint64_t i = 0; i < count; ++i) {
            auto set = string_at(cursor);
            Value selection;
            selection.kind = ValueKind::String;
            selection.texts.push_back(string_at(cursor));
            selections->emplace_back(std::move(set), std::move(selection));
        }
        value.dictionary = std::move(selections);
        return value;
    }
    case 47: {
        // A single payload, as older versions write it: an explicit list of one.
        value.kind = ValueKind::PayloadListOp;
        auto op = std::make_shared<ReferenceListOp>();
        Reference payload{string_at(cursor), path_at(cursor)};
        if (tables_.version.at_least(8, 0)) cursor.take(16);
        op->explicit_items.emplace();
        // With neither an asset nor a path the list stays explicit but empty, so the field still
        // counts as set to nothing.
        if (!payload.asset.empty() || !payload.prim_path.empty()) op->explicit_items->push_back(std::move(payload));
        value.reference_list_op = std::move(op);
        return value;
    }
    // The number lies in the file here; passing it to inlined keeps the choice of kind in one
    // place.
    case type_specifier: case 43: case type_variability: return inlined(type, cursor.read<std::uint32_t>());
    case type_value_block: return inlined(type, 0);
    default: cursor.fail(fmt::format("unsupported value type {}", type));
    }
}

// Every value costs 64 of the budget even if empty, so many small values add up. As an example,
// 0x4003000000000007 has bit 62 set, type 3 and payload 7, and becomes the Int 7.
Value ValueReader::unpack(std::uint64_t rep, std::size_t depth) {
    Cursor cursor(source_, "values", 0, source_.bytes.size());
    if (depth > max_value_nesting) cursor.fail(fmt::format("values nested deeper than {} levels", max_value_nesting));
    spend(cursor, 64);
    const auto type = type_of(rep);
    const auto payload = rep & payload_mask;
    if (type == type_time_samples) cursor.fail("time samples where a single value belongs");
    if (rep & array_bit) {
        if (rep & inlined_bit) cursor.fail(fmt::format("inlined array of value type {}", type));
        return array(type, (rep & compressed_bit) != 0, payload);
    }
    if (rep & compressed_bit) cursor.fail(fmt::format("compressed scalar of value type {}", type));
    // Inlined values use only the low 32 of the 48 payload bits.
    if (rep & inlined_bit) return inlined(type, static_cast<std::uint32_t>(payload));
    cursor.seek(payload);
    if (plain_type(type).form != 0) {
        Value value;
        value.kind = plain_type(type).scalar;
        element(value, type, cursor);
        return value;
    }
    return structured(type, cursor, depth);
}

// The layout is an offset to the times, then an offset to a count with one representation for each
// time. The times' offset must be read first, as nested leaves the cursor on the second one.
std::vector<TimeSample> ValueReader::time_samples(std::uint64_t rep) {
    Cursor cursor(source_, "values", 0, source_.bytes.size());
    if (type_of(rep) != type_time_samples || (rep & (array_bit | inlined_bit | compressed_bit)))
        cursor.fail("time samples field holds another value type");
    cursor.seek(rep & payload_mask);
    const auto times = nested(cursor, 0);
    // DoubleVec results from both a plain double array and type 48, so the times may be stored
    // either way.
    if (times.kind != ValueKind::DoubleVec) cursor.fail(fmt::format("time samples times of kind {}", kind_name(times.kind)));
    // The values' count and representations follow a second forward offset.
    const auto start = cursor.position();
    const auto offset = cursor.read<std::int64_t>();
    if (offset < 0) cursor.fail("time sample values before their offset");
    cursor.seek(start + static_cast<std::uint64_t>(offset));
    const auto count = cursor.read_count(8);
    // Times and values are paired by position, so unequal counts cannot be matched.
    if (count != times.reals.size())
        cursor.fail(fmt::format("{} time sample values for {} times", count, times.reals.size()));
    std::vector<TimeSample> samples;
    samples.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto value_rep = cursor.read<std::uint64_t>();
        const auto next = cursor.position();
        // Each value is decoded at once rather than on demand. unpack rejects a sample that is
        // itself time samples.
        samples.push_back({times.reals[i], unpack(value_rep, 1)});
        cursor.seek(next);
    }
    return samples;
}

}  // namespace usd_reader::crate
