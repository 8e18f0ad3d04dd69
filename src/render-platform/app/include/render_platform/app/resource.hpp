#pragma once

// Resources: at most one value per type in a world, found by that type. The
// store is indexed by the same dense per-type keys as the component columns
// and `rararerud_core::anyset::AnySet` (`vorrik_utils::type_index`); it keeps
// its own slots because resources (channels, the asset server, a host's
// delegate) are moved, never copied, where AnySet clones its values.

#include <render_platform/app/tick.hpp>

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/type_key.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render_platform::app {

/// A resource that a system, command or lookup needs is not in the world.
class MissingResource : public vorrik_utils::Error {
public:
    explicit MissingResource(std::string_view type_name)
        : vorrik_utils::Error("Resource does not exist: " + std::string(type_name)), type_name_(type_name) {}

    const std::string& type_name() const noexcept { return type_name_; }

private:
    std::string type_name_;
};

class ErasedResource {
public:
    virtual ~ErasedResource() = default;
    ComponentTicks ticks;
};

template <class T>
class ResourceCell final : public ErasedResource {
public:
    template <class... Args>
    explicit ResourceCell(Tick tick, Args&&... args) : value(std::forward<Args>(args)...) {
        ticks = ComponentTicks::at(tick);
    }
    T value;
};

class ResourceStore {
public:
    template <class T>
    ResourceCell<T>* cell() const noexcept {
        const std::size_t index = vorrik_utils::type_index<T>();
        return index < slots_.size() ? static_cast<ResourceCell<T>*>(slots_[index].get()) : nullptr;
    }

    /// Adds the resource or replaces its value (a replacement is a change).
    template <class T>
    void insert(T value, Tick tick) {
        if (ResourceCell<T>* existing = cell<T>()) {
            existing->value = std::move(value);
            existing->ticks.changed = tick;
            return;
        }
        put(vorrik_utils::type_index<T>(), std::make_unique<ResourceCell<T>>(tick, std::move(value)));
    }

    /// Takes the resource's box out, leaving no resource of the type.
    template <class T>
    std::unique_ptr<ResourceCell<T>> take() {
        const std::size_t index = vorrik_utils::type_index<T>();
        if (index >= slots_.size() || !slots_[index]) return nullptr;
        return std::unique_ptr<ResourceCell<T>>(static_cast<ResourceCell<T>*>(slots_[index].release()));
    }

    /// Puts a box taken out by `take` back (replacing any value inserted since).
    template <class T>
    void put_back(std::unique_ptr<ResourceCell<T>> cell) {
        put(vorrik_utils::type_index<T>(), std::move(cell));
    }

    void check_ticks(Tick now) noexcept {
        for (const std::unique_ptr<ErasedResource>& slot : slots_) {
            if (slot) slot->ticks.check_ticks(now);
        }
    }

private:
    void put(std::size_t index, std::unique_ptr<ErasedResource> cell) {
        if (index >= slots_.size()) slots_.resize(index + 1);
        slots_[index] = std::move(cell);
    }

    std::vector<std::unique_ptr<ErasedResource>> slots_;
};

}  // namespace render_platform::app
