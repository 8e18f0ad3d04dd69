#pragma once

// The parents-first computation shared by transforms and visibility: a value
// derived from an entity's own value and its parent's derived value.
//
// Roots (entities without a parent) are recomputed every run. An entity with
// a parent is recomputed when its own value or its parent link changed since
// the last run, or its derived value is new. Whenever a derived value
// changes, the whole subtree below it is recomputed. Derived values are
// written (and marked changed) only when they differ, so a recomputed entity
// met twice in one run costs time but never gives another answer: the
// second computation reads the parent's final value.

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/storage.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>
#include <utility>

namespace render_platform::app::propagation {

/// Rules: `Derived root(const Local&)` and
/// `Derived child(const Derived& parent, const Local&)`.
template <class Local, class Derived, class Rules>
class Propagation {
public:
    Propagation(World& world, Rules rules)
        : locals_(world.column<Local>()),
          derived_(world.column<Derived>()),
          parents_(world.column<Parent>()),
          children_(world.column<Children>()),
          ticks_(world.read_ticks()),
          rules_(std::move(rules)) {}

    void run() {
        if (locals_ == nullptr || derived_ == nullptr) return;
        for (std::uint32_t i = 0; i < locals_->size(); ++i) {
            const Entity entity = locals_->entities()[i];
            if (position(parents_, entity) != ErasedColumn::kNone) continue;
            const std::uint32_t at = position(derived_, entity);
            if (at == ErasedColumn::kNone) continue;
            if (store(at, rules_.root(locals_->value_at(i)))) descend(entity, at);
        }
        if (parents_ == nullptr) return;
        for (std::uint32_t i = 0; i < locals_->size(); ++i) {
            const Entity entity = locals_->entities()[i];
            const std::uint32_t link = position(parents_, entity);
            if (link == ErasedColumn::kNone) continue;
            const std::uint32_t at = position(derived_, entity);
            if (at == ErasedColumn::kNone) continue;
            const bool dirty = locals_->ticks_at(i).is_changed(ticks_.last_run, ticks_.this_run) ||
                               parents_->ticks_at(link).is_changed(ticks_.last_run, ticks_.this_run) ||
                               derived_->ticks_at(at).is_added(ticks_.last_run, ticks_.this_run);
            if (!dirty || derived_->ticks_at(at).changed == ticks_.this_run) continue;
            const Derived* parent = derived_->get(parents_->value_at(link).get());
            const Local& local = locals_->value_at(i);
            if (store(at, parent != nullptr ? rules_.child(*parent, local) : rules_.root(local))) descend(entity, at);
        }
    }

private:
    template <class Stored>
    static std::uint32_t position(const Column<Stored>* column, Entity entity) noexcept {
        if (column == nullptr) return ErasedColumn::kNone;
        const std::uint32_t at = column->position(entity.index());
        return at != ErasedColumn::kNone && column->entities()[at] == entity ? at : ErasedColumn::kNone;
    }

    bool store(std::uint32_t at, Derived value) {
        Derived& stored = derived_->value_at(at);
        if (stored == value) return false;
        stored = std::move(value);
        derived_->ticks_at(at).changed = ticks_.this_run;
        return true;
    }

    void descend(Entity entity, std::uint32_t entity_at) {
        const Children* list = children_ == nullptr ? nullptr : children_->get(entity);
        if (list == nullptr) return;
        for (const Entity child : *list) {
            const std::uint32_t local_at = position(locals_, child);
            const std::uint32_t at = position(derived_, child);
            if (local_at == ErasedColumn::kNone || at == ErasedColumn::kNone) continue;
            if (store(at, rules_.child(derived_->value_at(entity_at), locals_->value_at(local_at)))) descend(child, at);
        }
    }

    Column<Local>* locals_;
    Column<Derived>* derived_;
    Column<Parent>* parents_;
    Column<Children>* children_;
    SystemTicks ticks_;
    Rules rules_;
};

template <class Local, class Derived, class Rules>
void propagate(World& world, Rules rules) {
    Propagation<Local, Derived, Rules>(world, std::move(rules)).run();
}

}  // namespace render_platform::app::propagation
