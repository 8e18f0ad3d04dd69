#pragma once

// Asset handles. A strong handle keeps its asset alive: when the last strong
// handle of an asset goes (on any thread), the asset is removed from its
// store at the store's next tracking step (in `Last`) and its index is
// reused with the next generation. A weak handle is only the id.

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/asset_path.hpp>

#include <vorrik_utils/type_key.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace render_platform::app {

class HandleProvider;

/// Shared by every strong handle of one asset.
class StrongHandle {
public:
    StrongHandle(UntypedAssetId id, std::shared_ptr<HandleProvider> provider, std::optional<AssetPath> path)
        : id_(std::move(id)), provider_(std::move(provider)), path_(std::move(path)) {}
    ~StrongHandle();
    StrongHandle(const StrongHandle&) = delete;
    StrongHandle& operator=(const StrongHandle&) = delete;

    const UntypedAssetId& id() const noexcept { return id_; }
    const std::optional<AssetPath>& path() const noexcept { return path_; }

private:
    UntypedAssetId id_;
    std::shared_ptr<HandleProvider> provider_;
    std::optional<AssetPath> path_;
};

/// Hands out the indices of one asset type and collects the ids whose last
/// strong handle went. Safe to use from any thread.
class HandleProvider : public std::enable_shared_from_this<HandleProvider> {
public:
    explicit HandleProvider(vorrik_utils::TypeKey type) : type_(type) {}

    vorrik_utils::TypeKey type() const noexcept { return type_; }

    AssetIndex reserve();
    std::shared_ptr<const StrongHandle> strong(AssetIdValue id, std::optional<AssetPath> path = std::nullopt);
    /// Gives a reserved index back; its next use gets the next generation.
    void recycle(AssetIndex index);
    /// Whether `index` is the live generation of its slot.
    bool is_current(AssetIndex index) const;
    /// Appends the ids whose last strong handle went since the last call.
    void take_dropped(std::vector<AssetIdValue>& out);

private:
    friend class StrongHandle;
    void dropped(const AssetIdValue& id);

    mutable std::mutex mutex_;
    vorrik_utils::TypeKey type_;
    std::vector<std::uint32_t> generations_;
    std::vector<std::uint32_t> free_;
    std::vector<AssetIdValue> dropped_;
};

template <class T>
class Handle {
public:
    /// A weak handle of the invalid id.
    Handle() : value_(AssetId<T>()) {}

    static Handle weak(AssetId<T> id) { return Handle(id); }
    /// A strong handle made by a provider of T.
    static Handle strong(std::shared_ptr<const StrongHandle> strong) { return Handle(std::move(strong)); }

    AssetId<T> id() const {
        if (const auto* strong = std::get_if<std::shared_ptr<const StrongHandle>>(&value_)) {
            return std::visit([](const auto& raw) { return AssetId<T>(raw); }, (*strong)->id().value);
        }
        return std::get<AssetId<T>>(value_);
    }
    bool is_strong() const noexcept { return std::holds_alternative<std::shared_ptr<const StrongHandle>>(value_); }
    bool is_weak() const noexcept { return !is_strong(); }
    Handle clone_weak() const { return Handle(id()); }
    /// The path it was loaded from, for handles of the asset server.
    const std::optional<AssetPath>* path() const {
        const auto* strong = std::get_if<std::shared_ptr<const StrongHandle>>(&value_);
        return strong == nullptr ? nullptr : &(*strong)->path();
    }
    /// The shared strong part, null for a weak handle.
    std::shared_ptr<const StrongHandle> strong_part() const {
        const auto* strong = std::get_if<std::shared_ptr<const StrongHandle>>(&value_);
        return strong == nullptr ? nullptr : *strong;
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.id() == b.id(); }

private:
    explicit Handle(AssetId<T> id) : value_(id) {}
    explicit Handle(std::shared_ptr<const StrongHandle> strong) : value_(std::move(strong)) {}

    std::variant<std::shared_ptr<const StrongHandle>, AssetId<T>> value_;
};

}  // namespace render_platform::app
