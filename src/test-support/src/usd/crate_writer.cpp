/*
 * Serialises a parsed layer into a binary crate held in one string. Walking the prims appends the
 * larger values straight to the output and keeps a 64-bit rep for each field, while tokens,
 * strings and paths are interned into tables and referred to by index. Those tables then become
 * compressed sections behind the values, followed by a table of contents that the header points
 * to. The options choose the minor version and the array encodings, so one layer can yield several
 * forms of the same data.
 */
#include "test_support/usd/crate_writer.hpp"

#include "usd_reader/usda.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <lz4.h>
#include <map>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace usd_fixtures {
namespace {

using usd_reader::Layer;
using usd_reader::PrimSpec;
using usd_reader::PropertySpec;
using usd_reader::Value;
using usd_reader::ValueKind;

// Copies the value in the host's byte order. The type decides how many bytes go out, which is why
// calls that pass sizes or literals spell out the template argument.
template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Overwrites bytes that are already there, so the string must reach at least to at + sizeof value.
template <class T>
void put_at(std::string& out, std::size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof value);
}

// The chunk framing with a single chunk: a zero count byte, then one block.
std::string lz4_frame(std::string_view raw) {
    // The buffer has the worst-case size for this input, so compression cannot run out of room. It
    // is cut to the real size afterwards.
    std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(raw.size()))), '\0');
    const int size = LZ4_compress_default(raw.data(), block.data(), static_cast<int>(raw.size()), static_cast<int>(block.size()));
    block.resize(static_cast<std::size_t>(size));
    block.insert(block.begin(), '\0');
    return block;
}

// Stores differences between neighbours: the commonest difference, a two-bit code per value, then
// the differences that need bytes. For 32-bit {1, 2, 3, 300} the differences are 1, 1, 1, 297. The
// common one is 1, the codes 0, 0, 0, 2 make the byte 0x80, and 297 takes two bytes, seven bytes
// in all.
template <class Int>
std::string encode(const std::vector<Int>& values) {
    using U = std::make_unsigned_t<Int>;
    using Small = std::conditional_t<sizeof(Int) == 4, std::int8_t, std::int16_t>;
    using Medium = std::conditional_t<sizeof(Int) == 4, std::int16_t, std::int32_t>;
    std::vector<Int> deltas;
    // Unsigned arithmetic lets a difference wrap where signed subtraction would overflow. Going
    // from -2147483648 to 2147483647 yields -1, and a reader that adds with the same wrap gets the
    // value back.
    U previous = 0;
    std::map<Int, std::size_t> counts;
    for (const Int v : values) {
        deltas.push_back(static_cast<Int>(static_cast<U>(v) - previous));
        previous = static_cast<U>(v);
        ++counts[deltas.back()];
    }
    Int common = 0;
    std::size_t most = 0;
    // The map is ordered and the test strict, so a tie goes to the smallest difference and equal
    // input gives equal bytes. Empty input leaves 0 as the common difference.
    for (const auto& [delta, count] : counts)
        if (count > most) most = count, common = delta;
    std::string out;
    put(out, common);
    const std::size_t codes_at = out.size();
    // Room for the codes is set aside before any difference is appended, since they come first in
    // the result. Two bits each, rounded up to whole bytes: five values take (10 + 7) / 8 = 2.
    out.append((values.size() * 2 + 7) / 8, '\0');
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        const Int d = deltas[i];
        unsigned code = 3;
        if (d == common) code = 0;
        else if (d >= std::numeric_limits<Small>::min() && d <= std::numeric_limits<Small>::max()) code = 1, put(out, static_cast<Small>(d));
        else if (d >= std::numeric_limits<Medium>::min() && d <= std::numeric_limits<Medium>::max()) code = 2, put(out, static_cast<Medium>(d));
        else put(out, d);
        // Four codes share a byte, the first in the lowest bits. The bytes start at zero, so
        // or-ing is enough.
        out[codes_at + i / 4] = static_cast<char>(out[codes_at + i / 4] | (code << (2 * (i % 4))));
    }
    return out;
}

// The prefix is the compressed length in bytes. The number of integers is not part of it, so
// callers write that count themselves ahead of this block.
template <class Int>
void put_ints(std::string& out, const std::vector<Int>& values) {
    const auto framed = lz4_frame(encode(values));
    put<std::uint64_t>(out, framed.size());
    out += framed;
}

// These numbers go into the file as part of each rep. Adding an enumerator in the middle would
// renumber those that follow up to the next explicit value and change the format.
enum Type : std::uint8_t {
    Bool = 1, UChar, Int, UInt, Int64, UInt64, Half, Float, Double, String, Token, AssetPath, Matrix2d, Matrix3d,
    Matrix4d, Quatd, Quatf, Quath, Vec2d, Vec2f, Vec2h, Vec2i, Vec3d, Vec3f, Vec3h, Vec3i, Vec4d, Vec4f, Vec4h, Vec4i,
    DictionaryType, TokenListOp, StringListOp, PathListOp, ReferenceListOp, PathVector = 40, SpecifierType = 42,
    PermissionType, VariabilityType, VariantSelectionMap, TimeSamples, LayerOffsetVector = 49, ValueBlock = 51,
    PayloadListOp = 55, TimeCode, PathExpression,
};

struct Plain {
    Type type;
    bool array;
};

// The plain kinds: their crate type and whether they are arrays.
std::optional<Plain> plain(ValueKind kind) {
    using K = ValueKind;
    static const std::map<K, Plain> table = {
        {K::Bool, {Bool, false}}, {K::BoolVec, {Bool, true}}, {K::Uchar, {UChar, false}}, {K::UcharVec, {UChar, true}},
        {K::Int, {Int, false}}, {K::IntVec, {Int, true}}, {K::Uint, {UInt, false}}, {K::UintVec, {UInt, true}},
        {K::Int64, {Int64, false}}, {K::Int64Vec, {Int64, true}}, {K::Uint64, {UInt64, false}},
        {K::Uint64Vec, {UInt64, true}}, {K::Half, {Half, false}}, {K::HalfVec, {Half, true}}, {K::Float, {Float, false}},
        {K::FloatVec, {Float, true}}, {K::Double, {Double, false}}, {K::DoubleVec, {Double, true}},
        {K::String, {String, false}}, {K::StringVec, {String, true}}, {K::Token, {Token, false}},
        {K::TokenVec, {Token, true}}, {K::AssetPath, {AssetPath, false}}, {K::AssetPathVec, {AssetPath, true}},
        {K::Matrix2d, {Matrix2d, false}}, {K::Matrix2dVec, {Matrix2d, true}}, {K::Matrix3d, {Matrix3d, false}},
        {K::Matrix3dVec, {Matrix3d, true}}, {K::Matrix4d, {Matrix4d, false}}, {K::Matrix4dVec, {Matrix4d, true}},
        {K::Quatd, {Quatd, false}}, {K::QuatdVec, {Quatd, true}}, {K::Quatf, {Quatf, false}},
        {K::QuatfVec, {Quatf, true}}, {K::Quath, {Quath, false}}, {K::QuathVec, {Quath, true}},
        {K::Vec2d, {Vec2d, false}}, {K::Vec2dVec, {Vec2d, true}}, {K::Vec2f, {Vec2f, false}},
        {K::Vec2fVec, {Vec2f, true}}, {K::Vec2h, {Vec2h, false}}, {K::Vec2hVec, {Vec2h, true}},
        {K::Vec2i, {Vec2i, false}}, {K::Vec2iVec, {Vec2i, true}}, {K::Vec3d, {Vec3d, false}},
        {K::Vec3dVec, {Vec3d, true}}, {K::Vec3f, {Vec3f, false}}, {K::Vec3fVec, {Vec3f, true}},
        {K::Vec3h, {Vec3h, false}}, {K::Vec3hVec, {Vec3h, true}}, {K::Vec3i, {Vec3i, false}},
        {K::Vec3iVec, {Vec3i, true}}, {K::Vec4d, {Vec4d, false}}, {K::Vec4dVec, {Vec4d, true}},
        {K::Vec4f, {Vec4f, false}}, {K::Vec4fVec, {Vec4f, true}}, {K::Vec4h, {Vec4h, false}},
        {K::Vec4hVec, {Vec4h, true}}, {K::Vec4i, {Vec4i, false}}, {K::Vec4iVec, {Vec4i, true}},
        {K::TimeCode, {TimeCode, false}}, {K::TimeCodeVec, {TimeCode, true}}, {K::PathExpression, {PathExpression, false}},
    };
    const auto found = table.find(kind);
    // No entry means the kind has a layout of its own, which value() then handles.
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// How many numbers make up one element. The result is at least 1, so it can serve as a divisor.
unsigned components(Type t) {
    switch (t) {
    case Matrix2d: case Quatd: case Quatf: case Quath: case Vec4d: case Vec4f: case Vec4h: case Vec4i: return 4;
    case Matrix3d: return 9;
    case Matrix4d: return 16;
    case Vec2d: case Vec2f: case Vec2h: case Vec2i: return 2;
    case Vec3d: case Vec3f: case Vec3h: case Vec3i: return 3;
    default: return 1;
    }
}

bool is_matrix(Type t) { return t == Matrix2d || t == Matrix3d || t == Matrix4d; }
bool is_quat(Type t) { return t == Quatd || t == Quatf || t == Quath; }
bool is_half(Type t) { return t == Half || t == Vec2h || t == Vec3h || t == Vec4h || t == Quath; }
bool is_float(Type t) { return t == Float || t == Vec2f || t == Vec3f || t == Vec4f || t == Quatf; }
bool is_int(Type t) { return t == Bool || t == UChar || t == Int || t == UInt || t == Int64 || t == UInt64 || t == Vec2i || t == Vec3i || t == Vec4i; }

// The number at flat position i of a value, as a double.
double number(const Value& v, Type t, std::size_t i) {
    // A type found by neither test is read from reals, so a new integer or half type must be added
    // to is_int or is_half as well.
    if (is_int(t)) return static_cast<double>(v.ints[i]);
    if (is_half(t)) return usd_reader::half_to_float(v.halves[i]);
    return v.reals[i];
}

// Unlike ==, this tells -0.0 from 0.0 and finds a NaN equal to itself, so a shorter form is chosen
// only if it restores the exact bits.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The range test comes first because converting an out-of-range double to an integer is undefined,
// and it also turns NaN away. 5.5 and -0.0 fail the comparison after the round trip.
bool small_integer(double x) { return x >= -128 && x <= 127 && same_bits(static_cast<double>(static_cast<std::int8_t>(x)), x); }

// Holds the state of a single file. Reps contain absolute offsets into out_, so value bytes may
// only be appended, never inserted or removed. Nothing is cleared after write, so a Writer serves
// one layer.
class Writer {
public:
    explicit Writer(const CrateOptions& options) : options_(options) {
        // Reserves the header, which write() fills in last. With these bytes in place, the offset
        // of a value is final the moment it is appended.
        out_.assign(88, '\0');
        token("");  // token 0 is never an element, so that a negated index always marks a property
        nodes_.push_back({});  // the root
        nodes_.push_back({});  // the empty path, outside the tree
    }

    std::string write(const Layer& layer);

private:
    struct Node {
        std::uint32_t element = 0;
        bool property = false;
        std::vector<std::uint32_t> children;
    };
    // A field's name as a token index, with its value as a rep.
    struct Field {
        std::uint32_t token;
        std::uint64_t rep;
    };

    std::uint32_t token(std::string_view text);
    std::uint32_t string(std::string_view text);
    std::uint32_t path(std::string_view text);
    std::uint32_t child(std::uint32_t parent, std::string_view element, bool property);
    std::uint64_t value(const Value& v);
    std::uint64_t plain_value(const Value& v, Plain p);
    void element(const Value& v, Type t, std::size_t index);
    void array_body(const Value& v, Type t, std::size_t count, bool& compressed);
    void nested(const Value& v);
    template <class T, class F>
    void list_op(const usd_reader::ListOp<T>& op, F&& item);
    void spec(std::uint32_t path_node, std::uint32_t type, const std::vector<Field>& fields);
    void prims(const Layer& layer);
    void prim(const Layer& layer, std::uint32_t index, std::uint32_t path_node, std::uint32_t type);
    void property(const PropertySpec& p, std::uint32_t path_node);
    void metadata(const usd_reader::Metadata& metadata, std::vector<Field>& fields);
    std::uint64_t token_vector(const std::vector<std::string>& names);
    // The signed conversion keeps the bits, so the all-ones marker that ends a field set is stored
    // as -1.
    void put_ints32(std::string& out, const std::vector<std::uint32_t>& v) {
        put_ints(out, std::vector<std::int32_t>(v.begin(), v.end()));
    }

    // Packs a value into 64 bits: three flags on top, the type from bit 48, and below it either an
    // offset into the file or the value itself. An inlined true is 0x4001000000000001. The payload
    // must stay below bit 48, so negative numbers are cut to 32 or 8 unsigned bits before they get
    // here.
    static std::uint64_t rep(Type type, std::uint64_t payload, bool array = false, bool inlined = false, bool compressed = false) {
        return (array ? std::uint64_t{1} << 63 : 0) | (inlined ? std::uint64_t{1} << 62 : 0) |
               (compressed ? std::uint64_t{1} << 61 : 0) | (std::uint64_t{type} << 48) | payload;
    }

    CrateOptions options_;
    std::string out_;
    std::vector<std::string> tokens_;
    std::unordered_map<std::string, std::uint32_t> token_index_;
    // Each string is kept as the index of the token with its text.
    std::vector<std::uint32_t> strings_;
    std::unordered_map<std::string, std::uint32_t> string_index_;
    std::vector<Node> nodes_;
    // Keyed by parent and element name. Properties get a leading dot in the key, so a child prim
    // and a property of the same name remain two nodes.
    std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> node_index_;
    std::vector<Field> fields_;
    // Runs of indexes into fields_, each closed by an all-ones entry.
    std::vector<std::uint32_t> field_sets_;
    // Parallel columns with one entry per spec, filled together in spec().
    std::vector<std::uint32_t> spec_paths_, spec_sets_, spec_types_;
};

std::uint32_t Writer::token(std::string_view text) {
    // The next free index is offered, and emplace ignores it when the text is known, so a repeated
    // text keeps its first index.
    const auto [it, added] = token_index_.emplace(std::string(text), static_cast<std::uint32_t>(tokens_.size()));
    if (added) tokens_.emplace_back(text);
    return it->second;
}

// The result is an index into strings_, not into tokens_. The two number spaces differ, so a value
// must use the one its type calls for.
std::uint32_t Writer::string(std::string_view text) {
    const auto [it, added] = string_index_.emplace(std::string(text), static_cast<std::uint32_t>(strings_.size()));
    if (added) strings_.push_back(token(text));
    return it->second;
}

std::uint32_t Writer::child(std::uint32_t parent, std::string_view element, bool property) {
    const auto key = std::make_pair(parent, std::string(property ? "." : "") + std::string(element));
    const auto [it, added] = node_index_.emplace(key, static_cast<std::uint32_t>(nodes_.size()));
    if (added) {
        nodes_.push_back({token(element), property, {}});
        // The parent is looked up by index at this point because the push_back above may have
        // moved the nodes.
        nodes_[parent].children.push_back(it->second);
    }
    return it->second;
}

// Walks the text from the root and adds the nodes that are missing, so a target without a spec
// still gets a place in the path tree. "/A{v=x}B.size" becomes the elements A, {v=x} and B, then
// the property size. Everything after the dot belongs to the property name.
std::uint32_t Writer::path(std::string_view text) {
    // Node 1 is the empty path that the constructor put there.
    if (text.empty()) return 1;
    std::uint32_t node = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/') {
            ++i;
        } else if (text[i] == '{') {
            const auto end = text.find('}', i);
            node = child(node, text.substr(i, end - i + 1), false);
            i = end + 1;
        } else if (text[i] == '.') {
            return child(node, text.substr(i + 1), true);
        } else {
            const auto end = std::min(text.find_first_of("/{.", i), text.size());
            node = child(node, text.substr(i, end - i), false);
            i = end;
        }
    }
    return node;
}

void Writer::element(const Value& v, Type t, std::size_t index) {
    const unsigned n = components(t);
    // For a quaternion, c = 0, 1, 2, 3 reads positions 1, 2, 3, 0 of the value, which moves the
    // component held first to the end.
    for (unsigned c = 0; c < n; ++c) {
        // Quaternions go imaginary part first.
        const std::size_t i = index * n + (is_quat(t) ? (c + 1) % 4 : c);
        switch (t) {
        case Bool: case UChar: put<std::uint8_t>(out_, static_cast<std::uint8_t>(v.ints[i])); break;
        case Int: case Vec2i: case Vec3i: case Vec4i: put<std::int32_t>(out_, static_cast<std::int32_t>(v.ints[i])); break;
        case UInt: put<std::uint32_t>(out_, static_cast<std::uint32_t>(v.ints[i])); break;
        case Int64: case UInt64: put<std::int64_t>(out_, v.ints[i]); break;
        // Text never goes out in place: strings become a 32-bit string index, tokens and asset
        // paths a 32-bit token index.
        case String: case PathExpression: put(out_, string(v.texts[i])); break;
        case Token: put(out_, token(v.texts[i])); break;
        case AssetPath: put(out_, token(v.assets[i].authored)); break;
        default:
            if (is_half(t)) put(out_, v.halves[i]);
            else if (is_float(t)) put(out_, static_cast<float>(v.reals[i]));
            else put(out_, v.reals[i]);
        }
    }
}

// Writes the elements plainly, as compressed integers, or as reals behind a tag of 'i' or 't'. The
// caller puts `compressed` into the rep, since a reader cannot tell the forms apart from the bytes
// alone.
void Writer::array_body(const Value& v, Type t, std::size_t count, bool& compressed) {
    const bool integers = t == Int || t == UInt || t == Int64 || t == UInt64;
    const bool reals = t == Half || t == Float || t == Double;
    // Integer arrays can be compressed from minor version 5, real arrays from 6. Vectors,
    // quaternions and matrices are neither, so their arrays stay plain.
    compressed = (integers && options_.minor >= 5 && options_.compress_integer_arrays) ||
                 (reals && options_.minor >= 6 && options_.float_arrays != FloatArrays::Raw);
    // One element that is not an exact 32-bit integer, such as 2.5 or -0.0, makes the whole array
    // plain. The range is checked before the cast, which would otherwise be undefined.
    if (compressed && reals && options_.float_arrays == FloatArrays::IntegerCoded) {
        for (std::size_t i = 0; i < count; ++i) {
            const double x = number(v, t, i);
            if (!(x >= -2147483648.0 && x <= 2147483647.0) || !same_bits(static_cast<double>(static_cast<std::int32_t>(x)), x))
                compressed = false;
        }
    }
    // Arrays of up to 15 elements are written plainly even when the flag stays set, so a reader
    // has to apply the same limit of 16 to the count.
    if (!compressed || count < 16) {
        for (std::size_t i = 0; i < count; ++i) element(v, t, i);
        return;
    }
    if (integers) {
        // The 64-bit types are encoded as they are, the 32-bit ones are narrowed first because the
        // element width sets the code widths. An unsigned 4294967295 becomes -1 with the same
        // bits.
        if (t == Int64 || t == UInt64) put_ints(out_, v.ints);
        else put_ints(out_, std::vector<std::int32_t>(v.ints.begin(), v.ints.end()));
        return;
    }
    if (options_.float_arrays == FloatArrays::IntegerCoded) {
        out_ += 'i';
        std::vector<std::int32_t> ints;
        for (std::size_t i = 0; i < count; ++i) ints.push_back(static_cast<std::int32_t>(number(v, t, i)));
        put_ints(out_, ints);
        return;
    }
    out_ += 't';
    // Holds the position where each distinct value first appears, not the value, so that element()
    // can write it in the array's own type. An array that begins 1.5, 2.5, 1.5 starts with the
    // indexes 0, 1, 0.
    std::vector<std::size_t> table;
    std::map<std::uint64_t, std::uint32_t> slot;
    std::vector<std::int32_t> indexes;
    for (std::size_t i = 0; i < count; ++i) {
        // Keyed by bits, so 0.0 and -0.0 get separate slots and NaN can be looked up, which an
        // ordered map of doubles would not allow.
        const auto bits = is_half(t) ? v.halves[i] : std::bit_cast<std::uint64_t>(v.reals[i]);
        const auto [it, added] = slot.emplace(bits, static_cast<std::uint32_t>(table.size()));
        if (added) table.push_back(i);
        indexes.push_back(static_cast<std::int32_t>(it->second));
    }
    put<std::uint32_t>(out_, static_cast<std::uint32_t>(table.size()));
    for (const auto i : table) element(v, t, i);
    put_ints(out_, indexes);
}

std::uint64_t Writer::plain_value(const Value& v, Plain p) {
    const Type t = p.type;
    const unsigned n = components(t);
    if (p.array) {
        // The sum is the right count as long as the value fills just one of these vectors. Twelve
        // reals of a three-part vector make 4 elements.
        const std::size_t count = (v.ints.size() + v.halves.size() + v.reals.size() + v.texts.size() + v.assets.size()) / n;
        // An empty array has no bytes in the file, only a rep with payload 0.
        if (count == 0) return rep(t, 0, true);
        const std::uint64_t at = out_.size();
        // The lead-in depends on the version: below minor 5 an extra 32-bit 1 precedes the count,
        // and from minor 7 the count has 64 bits instead of 32.
        if (options_.minor < 5) put<std::uint32_t>(out_, 1);
        if (options_.minor < 7) put<std::uint32_t>(out_, static_cast<std::uint32_t>(count));
        else put<std::uint64_t>(out_, count);
        bool compressed = false;
        array_body(v, t, count, compressed);
        return rep(t, at, true, false, compressed);
    }
    // Scalars that fit in 32 bits are inlined.
    switch (t) {
    case Bool: case UChar: return rep(t, static_cast<std::uint8_t>(v.ints[0]), false, true);
    // Going through the unsigned type keeps the sign from spreading into the type and flag bits:
    // -1 becomes 0xFFFFFFFF.
    case Int: return rep(t, static_cast<std::uint32_t>(static_cast<std::int32_t>(v.ints[0])), false, true);
    case UInt: return rep(t, static_cast<std::uint32_t>(v.ints[0]), false, true);
    case Int64:
        // -1 is inlined, while 2147483648 does not fit and is written as eight bytes at the end of
        // this method.
        if (v.ints[0] >= INT32_MIN && v.ints[0] <= INT32_MAX) return rep(t, static_cast<std::uint32_t>(static_cast<std::int32_t>(v.ints[0])), false, true);
        break;
    case UInt64:
        if (static_cast<std::uint64_t>(v.ints[0]) <= UINT32_MAX) return rep(t, static_cast<std::uint32_t>(v.ints[0]), false, true);
        break;
    case Half: return rep(t, v.halves[0], false, true);
    case Float: return rep(t, std::bit_cast<std::uint32_t>(static_cast<float>(v.reals[0])), false, true);
    case Double: case TimeCode:
        // A double is inlined as a float only when nothing is lost: 0.5 is, 0.1 is not.
        if (same_bits(static_cast<double>(static_cast<float>(v.reals[0])), v.reals[0]))
            return rep(t, std::bit_cast<std::uint32_t>(static_cast<float>(v.reals[0])), false, true);
        break;
    case String: case PathExpression: return rep(t, string(v.texts[0]), false, true);
    case Token: return rep(t, token(v.texts[0]), false, true);
    case AssetPath: return rep(t, token(v.assets[0].authored), false, true);
    default: {
        if (is_quat(t)) break;
        // Vectors of small integers inline their components, matrices of
        // them their diagonal when nothing else is set.
        const unsigned rows = t == Matrix2d ? 2 : t == Matrix3d ? 3 : 4;
        // One byte per component, the first one lowest: the vector (1, -2, 3) gives 0x03FE01.
        std::uint32_t payload = 0;
        bool fits = true;
        for (unsigned c = 0; c < n && fits; ++c) {
            const double x = number(v, t, c);
            // Diagonal entries are rows + 1 apart in the flat order. In a 3 x 3 matrix they are 0,
            // 4 and 8 and go to bytes 0, 1 and 2, so the identity gives 0x010101. A -0.0 off the
            // diagonal already forces the long form.
            const bool diagonal = !is_matrix(t) || c % (rows + 1) == 0;
            if (!diagonal) fits = same_bits(x, 0.0);
            else if (!small_integer(x)) fits = false;
            else payload |= std::uint32_t{static_cast<std::uint8_t>(static_cast<std::int8_t>(x))} << (8 * (is_matrix(t) ? c / (rows + 1) : c));
        }
        if (fits) return rep(t, payload, false, true);
    }
    }
    const std::uint64_t at = out_.size();
    element(v, t, 0);
    return rep(t, at);
}

// Writes a value whose size is not known beforehand: a distance, the value's own bytes, then its
// rep. The distance runs from its own slot to the rep, so it is 8 for an inlined value and 28 for
// one that wrote 20 bytes. It is patched by offset because out_ may be reallocated meanwhile.
void Writer::nested(const Value& v) {
    const std::size_t at = out_.size();
    put<std::int64_t>(out_, 0);
    const auto r = value(v);
    put_at<std::int64_t>(out_, at, static_cast<std::int64_t>(out_.size() - at));
    put(out_, r);
}

template <class T, class F>
void Writer::list_op(const usd_reader::ListOp<T>& op, F&& item) {
    std::uint8_t bits = 0;
    // An explicit list is marked even when empty, which keeps "explicitly nothing" (1) apart from
    // "no opinion" (0). With items the two bits make 3.
    if (op.explicit_items) bits |= 1;
    if (op.explicit_items && !op.explicit_items->empty()) bits |= 2;
    if (!op.added.empty()) bits |= 4;
    if (!op.deleted.empty()) bits |= 8;
    if (!op.ordered.empty()) bits |= 16;
    if (!op.prepended.empty()) bits |= 32;
    if (!op.appended.empty()) bits |= 64;
    put(out_, bits);
    auto list = [&](std::uint8_t bit, const std::vector<T>& items) {
        // A list whose bit is clear leaves no trace, not even a zero count.
        if (!(bits & bit)) return;
        put<std::uint64_t>(out_, items.size());
        for (const auto& i : items) item(i);
    };
    // The lists follow a fixed order that is not the order of their bits: deleted, bit 8, comes
    // after appended, bit 64.
    if (op.explicit_items) list(2, *op.explicit_items);
    list(4, op.added);
    list(32, op.prepended);
    list(64, op.appended);
    list(8, op.deleted);
    list(16, op.ordered);
}

std::uint64_t Writer::value(const Value& v) {
    using K = ValueKind;
    if (const auto p = plain(v.kind)) return plain_value(v, *p);
    // Taken before anything is appended, because the reps of the kinds stored out of line point
    // here.
    const std::uint64_t at = out_.size();
    switch (v.kind) {
    case K::ValueBlock: return rep(ValueBlock, 0, false, true);
    case K::Specifier: return rep(SpecifierType, static_cast<std::uint32_t>(v.ints[0]), false, true);
    case K::Permission: return rep(PermissionType, static_cast<std::uint32_t>(v.ints[0]), false, true);
    case K::Variability: return rep(VariabilityType, static_cast<std::uint32_t>(v.ints[0]), false, true);
    case K::Dictionary:
        put<std::uint64_t>(out_, v.dictionary->size());
        // Items vary in size and may be dictionaries themselves, so each goes through nested(),
        // which calls back into this method.
        for (const auto& [key, item] : *v.dictionary) {
            put(out_, string(key));
            nested(item);
        }
        return rep(DictionaryType, at);
    case K::VariantSelectionMap:
        put<std::uint64_t>(out_, v.dictionary->size());
        for (const auto& [set, selection] : *v.dictionary) {
            put(out_, string(set));
            put(out_, string(selection.texts.at(0)));
        }
        return rep(VariantSelectionMap, at);
    // These three share one list in the value and differ only in the table that the items are
    // interned in: tokens, strings or paths.
    case K::TokenListOp: list_op(*v.text_list_op, [&](const std::string& s) { put(out_, token(s)); }); return rep(TokenListOp, at);
    case K::StringListOp: list_op(*v.text_list_op, [&](const std::string& s) { put(out_, string(s)); }); return rep(StringListOp, at);
    case K::PathListOp: list_op(*v.text_list_op, [&](const std::string& s) { put(out_, path(s)); }); return rep(PathListOp, at);
    case K::ReferenceListOp: case K::PayloadListOp: {
        const bool payload = v.kind == K::PayloadListOp;
        // References always carry the two doubles and a closing 64-bit zero, 32 bytes each.
        // Payloads take 8 bytes below minor 8, and 24 from there on, when the doubles are added.
        const bool offsets = !payload || options_.minor >= 8;
        list_op(*v.reference_list_op, [&](const usd_reader::Reference& r) {
            put(out_, string(r.asset));
            put(out_, path(r.prim_path));
            if (offsets) put(out_, 0.0), put(out_, 1.0);
            if (!payload) put<std::uint64_t>(out_, 0);
        });
        return rep(payload ? PayloadListOp : ReferenceListOp, at);
    }
    case K::PathVec:
        put<std::uint64_t>(out_, v.texts.size());
        for (const auto& p : v.texts) put(out_, path(p));
        return rep(PathVector, at);
    case K::LayerOffsetVec:
        // The reals come in pairs, so six of them count as three entries.
        put<std::uint64_t>(out_, v.reals.size() / 2);
        for (const double x : v.reals) put(out_, x);
        return rep(LayerOffsetVector, at);
    default: throw std::invalid_argument("the crate writer has no form for this value kind");
    }
}

std::uint64_t Writer::token_vector(const std::vector<std::string>& names) {
    const std::uint64_t at = out_.size();
    put<std::uint64_t>(out_, names.size());
    for (const auto& n : names) put(out_, token(n));
    // This type number has no enumerator, hence the cast. The payload points to a 64-bit count
    // followed by 32-bit token indexes.
    return rep(static_cast<Type>(41), at);
}

// Some names in the text form differ from the crate's field names, so "doc" is stored as
// "documentation". Names outside the list pass unchanged.
void Writer::metadata(const usd_reader::Metadata& metadata, std::vector<Field>& fields) {
    for (const auto& [name, v] : metadata) {
        const std::string field = name == "doc" ? "documentation" : name == "variantSets" ? "variantSetNames"
                                  : name == "variants" ? "variantSelection" : name == "inherits" ? "inheritPaths"
                                                                                                : name;
        fields.push_back({token(field), value(v)});
    }
}

void Writer::spec(std::uint32_t path_node, std::uint32_t type, const std::vector<Field>& fields) {
    spec_paths_.push_back(path_node);
    // A spec refers to its fields by where its run starts. If the first spec has two fields, they
    // take entries 0 and 1 and the end marker entry 2, so the next spec starts at 3. A spec
    // without fields still adds its marker.
    spec_sets_.push_back(static_cast<std::uint32_t>(field_sets_.size()));
    spec_types_.push_back(type);
    for (const auto& f : fields) {
        field_sets_.push_back(static_cast<std::uint32_t>(fields_.size()));
        fields_.push_back(f);
    }
    field_sets_.push_back(~std::uint32_t{0});
}

void Writer::property(const PropertySpec& p, std::uint32_t path_node) {
    std::vector<Field> fields;
    if (!p.relationship) fields.push_back({token("typeName"), rep(Token, token(p.type_name), false, true)});
    // custom and variability are written only when set, so their absence stands for the ordinary
    // case.
    if (p.custom) fields.push_back({token("custom"), rep(Bool, 1, false, true)});
    if (p.uniform) fields.push_back({token("variability"), rep(VariabilityType, 1, false, true)});
    if (p.default_value) fields.push_back({token("default"), value(*p.default_value)});
    if (p.time_samples) {
        // The sample block is the nested array of times, a distance slot, the bytes of the values,
        // a count and the reps. The distance leads from its slot to the count: 8 if every sample
        // value is inlined.
        const std::uint64_t at = out_.size();
        Value times;
        times.kind = ValueKind::DoubleVec;
        for (const auto& s : *p.time_samples) times.reals.push_back(s.time);
        nested(times);
        const std::size_t values_at = out_.size();
        put<std::int64_t>(out_, 0);
        // The reps are collected first because value() appends to out_ itself. Writing them at
        // once would mix them with the bytes of later samples.
        std::vector<std::uint64_t> reps;
        for (const auto& s : *p.time_samples) reps.push_back(value(s.value));
        put_at<std::int64_t>(out_, values_at, static_cast<std::int64_t>(out_.size() - values_at));
        put<std::uint64_t>(out_, reps.size());
        for (const auto r : reps) put(out_, r);
        fields.push_back({token("timeSamples"), rep(TimeSamples, at)});
    }
    // The ordered items are tested separately, so a list that only reorders still gets its field.
    if (!p.targets.empty() || !p.targets.ordered.empty()) {
        Value targets;
        targets.kind = ValueKind::PathListOp;
        targets.text_list_op = std::make_shared<usd_reader::TextListOp>(p.targets);
        fields.push_back({token(p.relationship ? "targetPaths" : "connectionPaths"), value(targets)});
    }
    metadata(p.metadata, fields);
    spec(path_node, p.relationship ? 8 : 1, fields);
}

void Writer::prim(const Layer& layer, std::uint32_t index, std::uint32_t path_node, std::uint32_t type) {
    const PrimSpec& p = layer.prims[index];
    // The root takes the layer's metadata and sublayers and has no specifier. Prims and variants
    // are treated alike here.
    const bool root = type == 7;
    std::vector<Field> fields;
    if (!root) {
        fields.push_back({token("specifier"), rep(SpecifierType, static_cast<std::uint32_t>(p.specifier), false, true)});
        if (!p.type_name.empty()) fields.push_back({token("typeName"), rep(Token, token(p.type_name), false, true)});
    }
    metadata(root ? layer.metadata : p.metadata, fields);
    if (root && !layer.sublayers.empty()) {
        Value assets, offsets;
        assets.kind = ValueKind::StringVec;
        offsets.kind = ValueKind::LayerOffsetVec;
        for (const auto& s : layer.sublayers) {
            assets.texts.push_back(s.asset);
            offsets.reals.push_back(s.offset);
            offsets.reals.push_back(s.scale);
        }
        // Written by hand rather than through value(), because this field has type 50 and not the
        // type of a string array. The offsets, two reals for each sublayer in the same order, do
        // go through value().
        const std::uint64_t at = out_.size();
        put<std::uint64_t>(out_, assets.texts.size());
        for (const auto& a : assets.texts) put(out_, string(a));
        fields.push_back({token("subLayers"), rep(static_cast<Type>(50), at)});
        fields.push_back({token("subLayerOffsets"), value(offsets)});
    }
    // These name lists record the children in the layer's order, and an empty list produces no
    // field.
    std::vector<std::string> children, properties, sets;
    for (const auto c : p.children) children.push_back(layer.prims[c].name);
    for (const auto& prop : p.properties) properties.push_back(prop.name);
    for (const auto& s : p.variant_sets) sets.push_back(s.name);
    if (!children.empty()) fields.push_back({token("primChildren"), token_vector(children)});
    if (!properties.empty()) fields.push_back({token("properties"), token_vector(properties)});
    if (!sets.empty()) fields.push_back({token("variantSetChildren"), token_vector(sets)});
    spec(path_node, type, fields);
    for (const auto& prop : p.properties) property(prop, child(path_node, prop.name, true));
}

void Writer::prims(const Layer& layer) {
    // Depth first with an explicit stack, so that a layer of any depth is
    // written: each prim, then each of its variant sets with the subtrees of
    // its variants, then the subtrees of its children.
    struct Visit {
        std::uint32_t prim;
        std::uint32_t path_node;
        std::uint32_t type;
        std::optional<std::size_t> variant_set;  // the set's spec and variants, not the prim
    };
    std::vector<Visit> pending{{0, 0, 7, std::nullopt}};
    // The stack gives back the last entry first. Pushing in reverse means the first visit, with
    // its whole subtree, is finished before the second begins.
    auto push_reversed = [&](std::vector<Visit>& visits) { pending.insert(pending.end(), visits.rbegin(), visits.rend()); };
    while (!pending.empty()) {
        // A copy, since pop_back would leave a reference dangling.
        const Visit visit = pending.back();
        pending.pop_back();
        const PrimSpec& p = layer.prims[visit.prim];
        std::vector<Visit> next;
        if (visit.variant_set) {
            const auto& s = p.variant_sets[*visit.variant_set];
            std::vector<std::string> names;
            for (const auto& [name, spec_index] : s.variants) names.push_back(name);
            // A set v with variants a and b on a prim gives it the child nodes {v=}, {v=a} and
            // {v=b}. The first holds only the names, the others are visited like prims.
            spec(child(visit.path_node, "{" + s.name + "=}", false), 11, {{token("variantChildren"), token_vector(names)}});
            for (const auto& [name, spec_index] : s.variants)
                next.push_back({spec_index, child(visit.path_node, "{" + s.name + "=" + name + "}", false), 10, std::nullopt});
            push_reversed(next);
            continue;
        }
        prim(layer, visit.prim, visit.path_node, visit.type);
        // The prim's sets are queued ahead of its children. Each entry names the same prim again,
        // with the set's index telling the two kinds of visit apart.
        for (std::size_t set = 0; set < p.variant_sets.size(); ++set)
            next.push_back({visit.prim, visit.path_node, visit.type, set});
        for (const auto c : p.children) next.push_back({c, child(visit.path_node, layer.prims[c].name, false), 6, std::nullopt});
        push_reversed(next);
    }
}

std::string Writer::write(const Layer& layer) {
    // Must come first: it fills the tables that the sections below are made from, and no later
    // step interns anything.
    prims(layer);
    std::vector<std::pair<std::string, std::string>> sections;
    std::string s;
    // TOKENS
    std::string text;
    // Each token ends in a zero byte that counts towards the size, so "" and "ab" take four bytes
    // together.
    for (const auto& t : tokens_) text += t + '\0';
    const auto framed = lz4_frame(text);
    put<std::uint64_t>(s, tokens_.size());
    put<std::uint64_t>(s, text.size());
    put<std::uint64_t>(s, framed.size());
    s += framed;
    sections.emplace_back("TOKENS", std::move(s));
    s.clear();
    put<std::uint64_t>(s, strings_.size());
    for (const auto i : strings_) put(s, i);
    sections.emplace_back("STRINGS", std::move(s));
    s.clear();
    put<std::uint64_t>(s, fields_.size());
    std::vector<std::uint32_t> field_tokens;
    std::string reps;
    // Names and reps are split into two columns, the names for the integer coding and the reps as
    // raw eight-byte words for LZ4.
    for (const auto& f : fields_) field_tokens.push_back(f.token), put(reps, f.rep);
    put_ints32(s, field_tokens);
    const auto framed_reps = lz4_frame(reps);
    put<std::uint64_t>(s, framed_reps.size());
    s += framed_reps;
    sections.emplace_back("FIELDS", std::move(s));
    s.clear();
    put<std::uint64_t>(s, field_sets_.size());
    put_ints32(s, field_sets_);
    sections.emplace_back("FIELDSETS", std::move(s));
    s.clear();
    // PATHS: the tree in pre-order, each entry's jump telling where its
    // sibling is when it also has children.
    std::vector<std::uint32_t> order, sizes(nodes_.size(), 1);
    std::vector<bool> has_sibling(nodes_.size());
    // Starting at the root leaves out node 1, which is nobody's child.
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const auto n = stack.back();
        stack.pop_back();
        order.push_back(n);
        const auto& kids = nodes_[n].children;
        for (std::size_t i = 0; i < kids.size(); ++i) has_sibling[kids[i]] = i + 1 < kids.size();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    // Backwards through pre-order, children come before their parent, so each subtree size is
    // complete when it is added.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (const auto c : nodes_[*it].children) sizes[*it] += sizes[c];
    std::vector<std::int32_t> indexes, elements, jumps;
    for (const auto n : order) {
        const auto& node = nodes_[n];
        indexes.push_back(static_cast<std::int32_t>(n));
        elements.push_back(node.property ? -static_cast<std::int32_t>(node.element) : static_cast<std::int32_t>(node.element));
        const bool kids = !node.children.empty();
        // For a root with children A and B, where A has one child p, the order is root, A, p, B
        // and the jumps are -1, 2, -2, -2. A's sibling B lies two entries on, the size of A's
        // subtree. A leaf with a sibling gets 0, since the sibling is the next entry.
        jumps.push_back(kids && has_sibling[n] ? static_cast<std::int32_t>(sizes[n]) : kids ? -1 : has_sibling[n] ? 0 : -2);
    }
    put<std::uint64_t>(s, nodes_.size());
    // One less than the number above, which includes the empty path that has no entry in the tree.
    put<std::uint64_t>(s, order.size());
    put_ints(s, indexes);
    put_ints(s, elements);
    put_ints(s, jumps);
    sections.emplace_back("PATHS", std::move(s));
    s.clear();
    put<std::uint64_t>(s, spec_paths_.size());
    put_ints32(s, spec_paths_);
    put_ints32(s, spec_sets_);
    put_ints32(s, spec_types_);
    sections.emplace_back("SPECS", std::move(s));
    std::string toc;
    put<std::uint64_t>(toc, sections.size());
    for (const auto& [name, bytes] : sections) {
        std::string padded = name;
        // Names fill 16 bytes, so an entry with its offset and size takes 32.
        padded.resize(16, '\0');
        toc += padded;
        // The section starts at the current end, so its offset has to be taken before its bytes
        // are appended.
        put<std::uint64_t>(toc, out_.size());
        put<std::uint64_t>(toc, bytes.size());
        out_ += bytes;
    }
    std::memcpy(out_.data(), "PXR-USDC", 8);
    out_[8] = 0;
    out_[9] = static_cast<char>(options_.minor);
    // Records where the table of contents will start, so it must run before the table is appended.
    put_at<std::uint64_t>(out_, 16, out_.size());
    out_ += toc;
    return out_;
}

}  // namespace

std::string write_crate(const Layer& layer, const CrateOptions& options) { return Writer(options).write(layer); }

std::string usda_to_usdc(std::string_view usda, const CrateOptions& options) {
    return write_crate(usd_reader::parse_usda(usda, "fixture.usda"), options);
}

// Gives the bare coding, without the LZ4 frame or the length prefix that put_ints adds.
std::string encode_integers(const std::vector<std::int32_t>& values) { return encode(values); }

}  // namespace usd_fixtures
