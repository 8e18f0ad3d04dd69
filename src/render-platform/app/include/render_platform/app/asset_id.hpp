#pragma once

// Asset identifiers: an index with a generation (assets made at run time) or
// a 128-bit UUID (assets with a fixed identity), typed by the asset type.

#include <vorrik_utils/type_key.hpp>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace render_platform::app {

struct Uuid {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    /// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
    std::string to_string() const;
};

struct AssetIndex {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend auto operator<=>(const AssetIndex&, const AssetIndex&) = default;
};

using AssetIdValue = std::variant<AssetIndex, Uuid>;

/// "AssetIndex { index: 3, generation: 1 }" or "Uuid(...)".
std::string debug_string(const AssetIdValue& value);

/// The id that no asset has: the default of every handle.
inline constexpr Uuid kInvalidAssetUuid{0xffffffffffffffffULL, 0xfffffffffffffffeULL};

/// An asset id with its type erased, as the asset server keeps them.
struct UntypedAssetId {
    vorrik_utils::TypeKey type;
    AssetIdValue value;
    friend bool operator==(const UntypedAssetId& a, const UntypedAssetId& b) {
        return a.type == b.type && a.value == b.value;
    }
};

template <class T>
class AssetId {
public:
    /// The invalid id.
    AssetId() : value_(kInvalidAssetUuid) {}
    AssetId(AssetIndex index) : value_(index) {}
    AssetId(Uuid uuid) : value_(uuid) {}

    const AssetIdValue& value() const noexcept { return value_; }
    const AssetIndex* index() const noexcept { return std::get_if<AssetIndex>(&value_); }
    const Uuid* uuid() const noexcept { return std::get_if<Uuid>(&value_); }

    UntypedAssetId untyped() const { return UntypedAssetId{vorrik_utils::type_key<T>(), value_}; }

    friend bool operator==(const AssetId&, const AssetId&) = default;

private:
    AssetIdValue value_;
};

struct AssetIdHash {
    std::size_t operator()(const AssetIdValue& value) const noexcept {
        if (const auto* index = std::get_if<AssetIndex>(&value)) {
            return std::hash<std::uint64_t>{}((std::uint64_t{index->generation} << 32) | index->index);
        }
        const Uuid& uuid = std::get<Uuid>(value);
        return std::hash<std::uint64_t>{}(uuid.high * 0x9e3779b97f4a7c15ULL ^ uuid.low);
    }
    template <class T>
    std::size_t operator()(const AssetId<T>& id) const noexcept {
        return (*this)(id.value());
    }
    std::size_t operator()(const UntypedAssetId& id) const noexcept {
        return (*this)(id.value) * 31 + id.type.index;
    }
};

}  // namespace render_platform::app
