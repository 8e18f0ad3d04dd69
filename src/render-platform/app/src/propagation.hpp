#pragma once

// The parents-first computation shared by transforms and visibility: a value
// derived from an entity's own value and its parent's derived value.
//
// An entity is recomputed when, since the last run, its own value changed,
// its parent link changed, its derived value is new, or it lost its parent.
// Finding them takes three walks over dense tick columns, so a frame in
// which little changed costs little. Whenever a derived value changes, the
// whole subtree below it is recomputed. Derived values are written (and
// marked changed) only when they differ.
//
// The walks visit entities in storage order, not parents first: an entity
// may be recomputed from a parent that changes later in the same run, but
// that change recomputes the subtree again, so every value ends computed
// from its parent's final value. An entity already written in this run is
// not recomputed by the walks (only by a subtree recomputation).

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
        : world_(world),
          locals_(world.column<Local>()),
          derived_(world.column<Derived>()),
          parents_(world.column<Parent>()),
          children_(world.column<Children>()),
          ticks_(world.read_ticks()),
          rules_(std::move(rules)) {}

    void run() {
        if (locals_ == nullptr || derived_ == nullptr) return;
        for (std::uint32_t i = 0; i < locals_->size(); ++i) {
            if (locals_->ticks_at(i).is_changed(ticks_.last_run, ticks_.this_run)) update(locals_->entities()[i], i);
        }
        if (parents_ != nullptr) {
            for (std::uint32_t i = 0; i < parents_->size(); ++i) {
                if (parents_->ticks_at(i).is_changed(ticks_.last_run, ticks_.this_run)) update(parents_->entities()[i]);
            }
        }
        for (std::uint32_t i = 0; i < derived_->size(); ++i) {
            if (derived_->ticks_at(i).is_added(ticks_.last_run, ticks_.this_run)) update(derived_->entities()[i]);
        }
        for (const World::Orphan& orphan : world_.orphans()) {
            if (orphan.tick.is_newer_than(ticks_.last_run, ticks_.this_run)) update(orphan.entity);
        }
    }

private:
    template <class Stored>
    static std::uint32_t position(const Column<Stored>* column, Entity entity) noexcept {
        if (column == nullptr) return ErasedColumn::kNone;
        const std::uint32_t at = column->position(entity.index());
        return at != ErasedColumn::kNone && column->entities()[at] == entity ? at : ErasedColumn::kNone;
    }

    /// Recomputes `entity` (whose own value is at `local_at` when known)
    /// from its parent unless this run wrote it already.
    void update(Entity entity, std::uint32_t local_at = ErasedColumn::kNone) {
        if (local_at == ErasedColumn::kNone) local_at = position(locals_, entity);
        const std::uint32_t at = position(derived_, entity);
        if (local_at == ErasedColumn::kNone || at == ErasedColumn::kNone) return;
        if (derived_->ticks_at(at).changed == ticks_.this_run) return;
        const Local& local = locals_->value_at(local_at);
        const std::uint32_t link = position(parents_, entity);
        const Derived* parent = link == ErasedColumn::kNone ? nullptr : derived_->get(parents_->value_at(link).get());
        if (store(at, parent != nullptr ? rules_.child(*parent, local) : rules_.root(local))) descend(entity, at);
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

    World& world_;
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
