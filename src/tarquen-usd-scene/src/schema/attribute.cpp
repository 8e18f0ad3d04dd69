/*
 * Converts stage attributes into plain C++ values for the schema readers. The typed getters share
 * one path: read() fetches and converts the value, then as() tests it for each accepted
 * alternative. A missing value and a value of another type both give an empty result;
 * attribute_is_authored tells the two apart. Unsigned integers too large for a signed 64-bit
 * result go to fail.
 */
#include "tarquen_usd_scene/schema/attribute.hpp"

#include "tarquen_usd_scene/error.hpp"

#include <limits>

namespace tarquen_usd_scene {
namespace {

namespace v = usd_value;

std::optional<UsdValue> read(const usd_reader::Property& attribute) {
    const auto value = attribute.stage->attribute_value(attribute.path);
    if (!value) return std::nullopt;
    return to_usd_value(*value);
}

// The pointer refers into the given optional, so the getters keep that optional in a named local
// while they use it.
template <class T>
const T* as(const std::optional<UsdValue>& value) {
    return value ? std::get_if<T>(&*value) : nullptr;
}

// Accepts up to 9223372036854775807; one more would turn negative in the cast.
std::int64_t signed_from(std::uint64_t value, const usd_reader::Property& attribute) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        fail(ErrorKind::Other, "integer attribute {} is out of i64 range: {}", attribute.path, value);
    return static_cast<std::int64_t>(value);
}

}  // namespace

// Integers are not taken as flags: an authored 1 gives an empty result, not true.
std::optional<bool> bool_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* b = as<v::Bool>(value)) return b->value;
    return std::nullopt;
}

// Floating-point values give an empty result; they are not truncated.
std::optional<std::int64_t> int_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* i = as<v::Int>(value)) return i->value;
    if (const auto* u = as<v::UInt>(value)) return signed_from(u->value, attribute);
    return std::nullopt;
}

// Integers are widened to double, so those beyond 2^53 can lose their last digits:
// 9007199254740993 becomes 9007199254740992.
std::optional<double> numeric_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* i = as<v::Int>(value)) return static_cast<double>(i->value);
    if (const auto* u = as<v::UInt>(value)) return static_cast<double>(u->value);
    if (const auto* f = as<v::Float>(value)) return f->value;
    if (const auto* d = as<v::Double>(value)) return d->value;
    return std::nullopt;
}

std::optional<std::array<double, 3>> vec3_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* vec = as<v::Vec3>(value)) return vec->value;
    return std::nullopt;
}

// The scalar part comes first, so the identity rotation is {1, 0, 0, 0}.
std::optional<std::array<double, 4>> quat_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* q = as<v::Quat>(value)) return q->wxyz;
    return std::nullopt;
}

// One oversized unsigned element fails the whole read. An authored empty array gives an empty
// vector, not an empty optional.
std::optional<std::vector<std::int64_t>> int_vec_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* i = as<v::IntVec>(value)) return i->values;
    if (const auto* u = as<v::UIntVec>(value)) {
        std::vector<std::int64_t> out;
        out.reserve(u->values.size());
        for (const auto element : u->values) out.push_back(signed_from(element, attribute));
        return out;
    }
    return std::nullopt;
}

std::optional<std::vector<std::array<float, 3>>> vec3f_vec_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* vec = as<v::Vec3fVec>(value)) return vec->values;
    return std::nullopt;
}

std::optional<std::string> token_or_string_attribute(const usd_reader::Property& attribute) {
    const auto value = read(attribute);
    if (const auto* s = as<v::String>(value)) return s->value;
    if (const auto* t = as<v::Token>(value)) return t->value;
    return std::nullopt;
}

// True for a value of whatever type, even one that the typed getter for the attribute would turn
// down.
bool attribute_is_authored(const usd_reader::Property& attribute) {
    return attribute.stage->attribute_value(attribute.path).has_value();
}

// Takes the text after the last dot: "/World/Box.physics:mass" gives "physics:mass". The npos test
// matters because npos + 1 wraps to 0 and would return the whole path.
std::string attribute_name(const usd_reader::Property& attribute) {
    const auto dot = attribute.path.rfind('.');
    if (dot == std::string::npos) fail(ErrorKind::Other, "attribute path has no property name: {}", attribute.path);
    return attribute.path.substr(dot + 1);
}

}  // namespace tarquen_usd_scene
