/*
 * Resolves a primvar into one record that holds the authored value, its metadata, any indices and
 * a value with those indices already applied. UsdStage::primvar drives the work: it forms the
 * attribute path, reads the metadata, narrows the indices to 32 bits and passes them to
 * flatten_primvar_value. Malformed data goes to fail as InvalidData, while an absent attribute is
 * an ordinary empty result.
 */
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/stage.hpp"
#include "usd_reader/path.hpp"

#include <limits>

namespace tarquen_usd_scene {

namespace {
constexpr std::string_view prefix = "primvars:";
}

std::uint64_t element_size_from_value(const usd_reader::Value& value) {
    using usd_reader::ValueKind;
    std::int64_t size = 0;
    switch (value.kind) {
    case ValueKind::Int: case ValueKind::Int64: case ValueKind::Uint: size = value.ints.front(); break;
    // The stored integer is viewed as unsigned first, so a stored -1 is reported as
    // 18446744073709551615 out of range, not as a negative size.
    case ValueKind::Uint64: {
        const auto wide = static_cast<std::uint64_t>(value.ints.front());
        if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(ErrorKind::InvalidData, "primvar elementSize {} is out of range", wide);
        size = static_cast<std::int64_t>(wide);
        break;
    }
    default: fail(ErrorKind::InvalidData, "expected integer primvar elementSize, got {}", usd_reader::debug_text(value));
    }
    // Zero is rejected along with negatives, so the cast below cannot wrap.
    if (size <= 0) fail(ErrorKind::InvalidData, "primvar elementSize must be positive, got {}", size);
    return static_cast<std::uint64_t>(size);
}

// Builds one output element per index, in index order and with repeats: values {a, b, c} with
// indices {2, 0, 2} become {c, a, c}.
UsdValue flatten_primvar_value(const UsdValue& value, const std::vector<std::int32_t>& indices,
                               std::string_view attribute_name) {
    return std::visit(
        [&](const auto& payload) -> UsdValue {
            using T = std::decay_t<decltype(payload)>;
            // Payloads without a values member, and path lists, take the failing branch, because
            // they cannot be expanded by index here.
            if constexpr (requires { payload.values; } && !std::is_same_v<T, usd_value::PathVec>) {
                T out;
                out.values.reserve(indices.size());
                for (const auto index : indices) {
                    // Tested before the cast to size_t, which would turn -1 into a huge number and
                    // report it as out of bounds.
                    if (index < 0) fail(ErrorKind::InvalidData, "primvar index {} for {} is negative", index, attribute_name);
                    if (static_cast<std::size_t>(index) >= payload.values.size())
                        fail(ErrorKind::InvalidData, "primvar index {} for {} is out of bounds for {} values", index,
                             attribute_name, payload.values.size());
                    out.values.push_back(payload.values[static_cast<std::size_t>(index)]);
                }
                return out;
            } else {
                fail(ErrorKind::InvalidData, "cannot flatten indexed primvar {} value {}", attribute_name, debug_text(value));
            }
        },
        value);
}

std::string_view primvar_display_name(std::string_view name) {
    return name.starts_with(prefix) ? name.substr(prefix.size()) : name;
}

std::optional<UsdPrimvar> UsdStage::primvar(const PrimRef& prim, std::string_view name) const {
    // Both "st" and "primvars:st" lead to the attribute "primvars:st".
    const std::string attribute_name = name.starts_with(prefix) ? std::string(name) : std::string(prefix) + std::string(name);
    const auto attribute_path = usd_reader::path::append_property(prim.path(), attribute_name);
    // Without a value the read ends here, so indices authored on their own are ignored.
    const auto authored = stage_->attribute_value(attribute_path);
    if (!authored) return std::nullopt;
    UsdPrimvar out;
    out.authored_value = to_usd_value(*authored);
    const auto interpolation = stage_->property_metadata(attribute_path, "interpolation");
    out.interpolation = usd_reader::token_or_string(interpolation).value_or("constant");
    if (const auto size = stage_->property_metadata(attribute_path, "elementSize"))
        out.element_size = element_size_from_value(*size);
    // Indices live in a sibling attribute, such as "primvars:st:indices" for "primvars:st".
    const std::string indices_name = attribute_name + ":indices";
    if (const auto indices = stage_->attribute_value(usd_reader::path::append_property(prim.path(), indices_name))) {
        std::vector<std::int32_t> list;
        if (indices->kind == usd_reader::ValueKind::IntVec) {
            list.assign(indices->ints.begin(), indices->ints.end());
        } else if (indices->kind == usd_reader::ValueKind::Int64Vec) {
            // Narrowing needs the range test: 2147483648 fails here, while -1 fits and is caught
            // later by flatten_primvar_value.
            for (const auto index : indices->ints) {
                if (index < std::numeric_limits<std::int32_t>::min() || index > std::numeric_limits<std::int32_t>::max())
                    fail(ErrorKind::InvalidData, "primvar index {} for {} is out of i32 range", index, indices_name);
                list.push_back(static_cast<std::int32_t>(index));
            }
        } else {
            fail(ErrorKind::InvalidData, "expected int[] indices for {}, got {}", indices_name,
                 usd_reader::debug_text(*indices));
        }
        out.indices = std::move(list);
    }
    // An authored but empty index list still counts as indexed and gives an empty value, not the
    // authored one.
    out.value = out.indices ? flatten_primvar_value(out.authored_value, *out.indices, attribute_name) : out.authored_value;
    out.name = std::string(primvar_display_name(name));
    return out;
}

}  // namespace tarquen_usd_scene
