#pragma once

// The store of one asset type (a resource), with its events: Added when a
// value arrives under a new id, Modified when it is replaced or written
// through `get_mut`, Removed when it goes (removed, or its last strong
// handle dropped). Events are queued in the store and written to
// `Events<AssetEvent<T>>` in `Last`, so the render step of the same frame
// sees every change.

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/handle.hpp>

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/type_key.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace render_platform::app {

template <class T>
struct AssetEvent {
    struct Added {
        AssetId<T> id;
    };
    struct Modified {
        AssetId<T> id;
    };
    struct Removed {
        AssetId<T> id;
    };
    std::variant<Added, Modified, Removed> kind;

    AssetId<T> id() const {
        return std::visit([](const auto& event) { return event.id; }, kind);
    }
    template <class K>
    bool is() const noexcept {
        return std::holds_alternative<K>(kind);
    }
};

template <class T>
class Assets {
public:
    Assets() : provider_(std::make_shared<HandleProvider>(vorrik_utils::type_key<T>())) {}

    /// Stores `value` under a new index; the strong handle keeps it.
    Handle<T> add(T value) {
        const AssetIndex index = provider_->reserve();
        insert(AssetId<T>(index), std::move(value));
        return Handle<T>::strong(provider_->strong(index));
    }

    /// A strong handle of a new index with no value yet.
    Handle<T> reserve_handle() { return Handle<T>::strong(provider_->strong(provider_->reserve())); }

    /// Stores `value` under `id` (Added, or Modified when one was there).
    /// An index of a past generation is a `vorrik_utils::Panic`.
    void insert(AssetId<T> id, T value) {
        if (const AssetIndex* index = id.index()) {
            if (!provider_->is_current(*index)) vorrik_utils::panic("asset {} is of a past generation", debug_string(id.value()));
            if (index->index >= dense_.size()) dense_.resize(index->index + 1);
            std::optional<Entry>& slot = dense_[index->index];
            const bool existed = slot.has_value();
            slot.emplace(Entry{index->generation, std::move(value)});
            queue(existed, id);
            if (!existed) ++count_;
            return;
        }
        const bool existed = by_uuid_.contains(*id.uuid());
        by_uuid_.insert_or_assign(*id.uuid(), std::move(value));
        queue(existed, id);
        if (!existed) ++count_;
    }

    const T* get(AssetId<T> id) const {
        if (const AssetIndex* index = id.index()) {
            if (index->index >= dense_.size() || !dense_[index->index] || dense_[index->index]->generation != index->generation) {
                return nullptr;
            }
            return &dense_[index->index]->value;
        }
        const auto found = by_uuid_.find(*id.uuid());
        return found == by_uuid_.end() ? nullptr : &found->second;
    }
    const T* get(const Handle<T>& handle) const { return get(handle.id()); }

    /// Write access; queues Modified.
    T* get_mut(AssetId<T> id) {
        T* value = const_cast<T*>(std::as_const(*this).get(id));
        if (value != nullptr) events_.push_back(AssetEvent<T>{typename AssetEvent<T>::Modified{id}});
        return value;
    }
    T* get_mut(const Handle<T>& handle) { return get_mut(handle.id()); }

    bool contains(AssetId<T> id) const { return get(id) != nullptr; }
    std::size_t len() const noexcept { return count_; }

    /// Moves the value out (Removed); the id stays reserved while strong
    /// handles of it live.
    std::optional<T> remove(AssetId<T> id) {
        std::optional<T> out;
        if (const AssetIndex* index = id.index()) {
            if (get(id) == nullptr) return std::nullopt;
            out.emplace(std::move(dense_[index->index]->value));
            dense_[index->index].reset();
        } else {
            const auto found = by_uuid_.find(*id.uuid());
            if (found == by_uuid_.end()) return std::nullopt;
            out.emplace(std::move(found->second));
            by_uuid_.erase(found);
        }
        --count_;
        events_.push_back(AssetEvent<T>{typename AssetEvent<T>::Removed{id}});
        return out;
    }

    /// Calls `visit(id, value)` for every stored asset.
    template <class F>
    void for_each(F&& visit) const {
        for (std::size_t i = 0; i < dense_.size(); ++i) {
            if (dense_[i]) visit(AssetId<T>(AssetIndex{static_cast<std::uint32_t>(i), dense_[i]->generation}), dense_[i]->value);
        }
        for (const auto& [uuid, value] : by_uuid_) visit(AssetId<T>(uuid), value);
    }

    const std::shared_ptr<HandleProvider>& provider() const noexcept { return provider_; }

    /// Removes the assets whose last strong handle went and frees their
    /// indices; `forget(id)` is told each id. Then writes the queued events.
    template <class Forget>
    void track(Events<AssetEvent<T>>& events, Forget&& forget) {
        dropped_.clear();
        provider_->take_dropped(dropped_);
        for (const AssetIdValue& raw : dropped_) {
            const AssetId<T> id = std::visit([](const auto& value) { return AssetId<T>(value); }, raw);
            remove(id);
            forget(id.untyped());
            if (const AssetIndex* index = id.index()) provider_->recycle(*index);
        }
        for (AssetEvent<T>& event : events_) events.send(std::move(event));
        events_.clear();
    }

private:
    struct Entry {
        std::uint32_t generation;
        T value;
    };

    void queue(bool existed, AssetId<T> id) {
        if (existed) {
            events_.push_back(AssetEvent<T>{typename AssetEvent<T>::Modified{id}});
        } else {
            events_.push_back(AssetEvent<T>{typename AssetEvent<T>::Added{id}});
        }
    }

    struct UuidHash {
        std::size_t operator()(const Uuid& uuid) const noexcept { return AssetIdHash{}(AssetIdValue(uuid)); }
    };

    std::shared_ptr<HandleProvider> provider_;
    std::vector<std::optional<Entry>> dense_;
    std::unordered_map<Uuid, T, UuidHash> by_uuid_;
    std::vector<AssetEvent<T>> events_;
    std::vector<AssetIdValue> dropped_;
    std::size_t count_ = 0;
};

}  // namespace render_platform::app
