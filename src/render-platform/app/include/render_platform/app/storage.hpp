#pragma once

// The storage of one component type: a sparse set. Values of the type sit in
// one dense column (with their entities and change ticks beside them), and a
// sparse table maps an entity index to its position there, so a lookup is two
// loads and iteration walks contiguous memory.
//
// Queries walk columns in entity index order. Appending a higher index keeps
// a column in order; anything else marks it unsorted, and it is sorted again
// before the next walk. A lookup of positions therefore stays valid only
// until the next structural change or the next query walk.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/tick.hpp>

#include <vorrik_utils/type_key.hpp>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace render_platform::app {

class ErasedColumn {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    explicit ErasedColumn(vorrik_utils::TypeKey key) : key_(key) {}
    virtual ~ErasedColumn() = default;
    ErasedColumn(const ErasedColumn&) = delete;
    ErasedColumn& operator=(const ErasedColumn&) = delete;

    vorrik_utils::TypeKey key() const noexcept { return key_; }
    std::size_t size() const noexcept { return entities_.size(); }

    /// Position of the value of the entity at `index`, or kNone.
    std::uint32_t position(std::uint32_t index) const noexcept {
        return index < sparse_.size() ? sparse_[index] : kNone;
    }
    bool contains(Entity entity) const noexcept {
        const std::uint32_t at = position(entity.index());
        return at != kNone && entities_[at] == entity;
    }

    const std::vector<Entity>& entities() const noexcept { return entities_; }
    ComponentTicks& ticks_at(std::uint32_t position) noexcept { return ticks_[position]; }
    const ComponentTicks& ticks_at(std::uint32_t position) const noexcept { return ticks_[position]; }

    /// Destroys the value of `entity`; false when it has none.
    bool erase(Entity entity) {
        const std::uint32_t at = position(entity.index());
        if (at == kNone || entities_[at] != entity) return false;
        const auto last = static_cast<std::uint32_t>(entities_.size() - 1);
        if (at != last) {
            move_value(last, at);
            entities_[at] = entities_[last];
            ticks_[at] = ticks_[last];
            sparse_[entities_[at].index()] = at;
            sorted_ = false;
        }
        pop_value();
        entities_.pop_back();
        ticks_.pop_back();
        sparse_[entity.index()] = kNone;
        return true;
    }

    /// Puts the column back in entity index order if it left it.
    void ensure_sorted() {
        if (sorted_) return;
        order_.resize(entities_.size());
        std::iota(order_.begin(), order_.end(), 0u);
        std::sort(order_.begin(), order_.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return entities_[a].index() < entities_[b].index(); });
        permute_values(order_);
        std::vector<Entity> entities(entities_.size());
        std::vector<ComponentTicks> ticks(ticks_.size());
        for (std::size_t i = 0; i < order_.size(); ++i) {
            entities[i] = entities_[order_[i]];
            ticks[i] = ticks_[order_[i]];
            sparse_[entities[i].index()] = static_cast<std::uint32_t>(i);
        }
        entities_ = std::move(entities);
        ticks_ = std::move(ticks);
        sorted_ = true;
    }

    void check_ticks(Tick now) noexcept {
        for (ComponentTicks& ticks : ticks_) ticks.check_ticks(now);
    }

protected:
    /// Appends the bookkeeping of a new value; the caller appends the value.
    std::uint32_t push_entry(Entity entity, Tick tick) {
        if (entity.index() >= sparse_.size()) sparse_.resize(entity.index() + 1, kNone);
        if (!entities_.empty() && entities_.back().index() > entity.index()) sorted_ = false;
        const auto at = static_cast<std::uint32_t>(entities_.size());
        sparse_[entity.index()] = at;
        entities_.push_back(entity);
        ticks_.push_back(ComponentTicks::at(tick));
        return at;
    }

    virtual void move_value(std::uint32_t from, std::uint32_t to) = 0;
    virtual void pop_value() = 0;
    virtual void permute_values(const std::vector<std::uint32_t>& order) = 0;

private:
    vorrik_utils::TypeKey key_;
    std::vector<std::uint32_t> sparse_;
    std::vector<Entity> entities_;
    std::vector<ComponentTicks> ticks_;
    std::vector<std::uint32_t> order_;
    bool sorted_ = true;
};

template <class T>
class Column final : public ErasedColumn {
public:
    Column() : ErasedColumn(vorrik_utils::type_key<T>()) {}

    T& value_at(std::uint32_t position) noexcept { return values_[position]; }
    std::vector<T>& values() noexcept { return values_; }
    const T& value_at(std::uint32_t position) const noexcept { return values_[position]; }

    /// The value of `entity`, or nullptr.
    T* get(Entity entity) noexcept {
        const std::uint32_t at = position(entity.index());
        return at != kNone && entities()[at] == entity ? &values_[at] : nullptr;
    }

    /// Adds the value of `entity` or replaces it (a replacement is a change);
    /// true when it was added.
    bool insert(Entity entity, T value, Tick tick) {
        const std::uint32_t at = position(entity.index());
        if (at != kNone && entities()[at] == entity) {
            values_[at] = std::move(value);
            ticks_at(at).changed = tick;
            return false;
        }
        values_.push_back(std::move(value));
        push_entry(entity, tick);
        return true;
    }

    /// Moves the value of `entity` out and removes it.
    std::optional<T> take(Entity entity) {
        T* value = get(entity);
        if (value == nullptr) return std::nullopt;
        std::optional<T> out(std::move(*value));
        erase(entity);
        return out;
    }

private:
    void move_value(std::uint32_t from, std::uint32_t to) override { values_[to] = std::move(values_[from]); }
    void pop_value() override { values_.pop_back(); }
    void permute_values(const std::vector<std::uint32_t>& order) override {
        std::vector<T> values;
        values.reserve(values_.size());
        for (const std::uint32_t from : order) values.push_back(std::move(values_[from]));
        values_ = std::move(values);
    }

    std::vector<T> values_;
};

}  // namespace render_platform::app
