#pragma once

// An ordered store of assets addressed by position (the asset's identifier)
// or by unique name.

#include "vorrik_utils/error.hpp"

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorrik_utils::asset {

/// An asset names itself through a member `std::optional<std::string> name`;
/// unnamed assets are stored but cannot be found by name.
template <class T>
concept NamedAsset = requires(const T& asset) {
    { asset.name } -> std::convertible_to<const std::optional<std::string>&>;
};

template <NamedAsset T>
class AssetSet {
public:
    AssetSet() = default;

    /// Positions follow the order of `assets`. Elements are moved out of an
    /// owning rvalue range, copied otherwise. A repeated name is a broken
    /// invariant of the caller (catalogs are keyed by name).
    template <std::ranges::input_range Range>
        requires std::same_as<std::ranges::range_value_t<Range>, T>
    explicit AssetSet(Range&& assets) {
        constexpr bool owned = !std::is_lvalue_reference_v<Range> && !std::ranges::borrowed_range<Range>;
        if constexpr (std::ranges::sized_range<Range>) assets_.reserve(std::ranges::size(assets));
        for (auto&& asset : assets) {
            if (asset.name) {
                if (!by_name_.try_emplace(*asset.name, assets_.size()).second) {
                    panic("asset name already exists: {}", *asset.name);
                }
            }
            if constexpr (owned) {
                assets_.push_back(std::move(asset));
            } else {
                assets_.push_back(asset);
            }
        }
    }

    std::size_t size() const noexcept { return assets_.size(); }

    /// The asset at `position`, or nullptr past the end.
    const T* at(std::size_t position) const noexcept {
        return position < assets_.size() ? &assets_[position] : nullptr;
    }

    std::optional<std::size_t> position_of(std::string_view name) const {
        const auto found = by_name_.find(name);
        if (found == by_name_.end()) return std::nullopt;
        return found->second;
    }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };

    std::vector<T> assets_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> by_name_;
};

}  // namespace vorrik_utils::asset
