#pragma once

// Commands: structural changes a system queues instead of making them at
// once. A system's queue is applied right after the system, in queue order;
// observers see the world as of the command that triggered them. A command
// on an entity that is gone fails with `EntityDoesNotExist`, which reaches
// the world's error handler with the command's name.

#include <render_platform/app/command_queue.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/errors.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/observer_registry.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/type_key.hpp>

#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace render_platform::app {

namespace command {

/// Makes a reserved entity live with its components.
template <class... Cs>
struct Spawn {
    /// Reserved by `Commands::spawn`.
    Entity entity;
    std::tuple<Cs...> components;
    void apply(World& world) {
        std::apply([&](Cs&... values) { world.spawn_reserved(entity, std::move(values)...); }, components);
    }
};

/// Adds or replaces components of a live entity.
template <class... Cs>
struct Insert {
    Entity entity;
    std::tuple<Cs...> components;
    void apply(World& world) {
        std::apply([&](Cs&... values) { world.insert(entity, std::move(values)...); }, components);
    }
};

/// Removes components of a live entity (absent ones are no failure).
template <class... Cs>
struct Remove {
    Entity entity;
    void apply(World& world) {
        if (!world.is_alive(entity)) throw EntityDoesNotExist(entity, "remove");
        (world.remove<Cs>(entity), ...);
    }
};

/// Despawns an entity and its descendants.
struct Despawn {
    Entity entity;
    /// Despawning what is already gone is no failure: it is only noted.
    void apply(World& world) {
        if (!world.despawn(entity) && !world.entities().free(entity)) {
            vorrik_log::warn(kLogTarget, "despawn: entity {} does not exist", entity);
        }
    }
};

/// Attaches `child` below `parent`.
struct SetParent {
    Entity child;
    Entity parent;
    void apply(World& world) { world.set_parent(child, parent); }
};

/// Detaches `child` from its parent.
struct RemoveParent {
    Entity child;
    void apply(World& world) {
        if (!world.is_alive(child)) throw EntityDoesNotExist(child, "remove_parent");
        world.remove_parent(child);
    }
};

/// Adds or replaces the T resource.
template <class T>
struct InsertResource {
    T value;
    void apply(World& world) { world.insert_resource(std::move(value)); }
};

/// Inserts T's default value when there is no T resource.
template <class T>
struct InitResource {
    void apply(World& world) { world.init_resource<T>(); }
};

/// Removes the T resource, if any.
template <class T>
struct RemoveResource {
    void apply(World& world) { world.remove_resource<T>(); }
};

/// Runs the observers of E now: globally without targets, else for each target.
template <class E>
struct TriggerEvent {
    E event;
    std::vector<Entity> targets;
    void apply(World& world) {
        if (targets.empty()) {
            world.trigger(std::move(event));
        } else {
            world.trigger_targets(std::move(event), std::span<const Entity>(targets));
        }
    }
};

/// Sends E into the `Events<E>` resource, buffered for its readers.
template <class E>
struct SendEvent {
    E event;
    void apply(World& world) { world.resource_mut<Events<E>>().write().send(std::move(event)); }
};

/// Spawns an observer entity, watching `watched` (all triggers when empty).
struct AddObserver {
    std::shared_ptr<ObserverRunner> runner;
    std::vector<Entity> watched;
    void apply(World& world);
};

/// A closure run with exclusive access to the world.
template <class F>
struct Closure {
    F body;
    void apply(World& world) { body(world); }
};

}  // namespace command

class EntityCommands;

/// The queue a system records structural changes into, with the world it will be applied to.
class Commands {
public:
    /// Records into `queue`; `world` reserves the ids of spawned entities.
    Commands(CommandQueue& queue, World& world) : queue_(&queue), world_(&world) {}

    /// Reserves the entity's id now; it becomes live with `components` when
    /// the command is applied.
    template <class... Cs>
    EntityCommands spawn(Cs... components);

    /// Commands on an existing entity.
    EntityCommands entity(Entity entity);

    /// Queues a command value under its type's full name.
    template <Command C>
    void queue(C command) {
        queue_->push(vorrik_utils::type_name<C>(), std::move(command));
    }

    /// Queues `body(World&)` under `name` (a literal or other lasting text).
    template <class F>
    void queue_fn(std::string_view name, F body) {
        queue_->push(name, command::Closure<F>{std::move(body)});
    }

    /// Queues adding or replacing the T resource.
    template <class T>
    void insert_resource(T value) {
        queue(command::InsertResource<T>{std::move(value)});
    }
    /// Queues inserting T's default value when there is no T resource.
    template <class T>
    void init_resource() {
        queue(command::InitResource<T>{});
    }
    /// Queues removing the T resource.
    template <class T>
    void remove_resource() {
        queue(command::RemoveResource<T>{});
    }

    /// Queues a global trigger of E.
    template <class E>
    void trigger(E event) {
        queue(command::TriggerEvent<E>{std::move(event), {}});
    }
    /// Queues a trigger of E aimed at `targets`.
    template <class E>
    void trigger_targets(E event, std::vector<Entity> targets) {
        queue(command::TriggerEvent<E>{std::move(event), std::move(targets)});
    }

    /// Queues sending E to the `Events<E>` resource.
    template <class E>
    void send_event(E event) {
        queue(command::SendEvent<E>{std::move(event)});
    }

    /// Queues spawning an observer of every trigger of its event.
    void add_observer(std::shared_ptr<ObserverRunner> runner) {
        queue(command::AddObserver{std::move(runner), {}});
    }

private:
    CommandQueue* queue_;
    World* world_;
};

/// The commands on one entity, queued on the commands they came from.
class EntityCommands {
public:
    /// Commands on `entity`, queued on `commands`.
    EntityCommands(Entity entity, Commands& commands) : entity_(entity), commands_(&commands) {}

    /// The entity, its id already reserved when it is being spawned.
    Entity id() const noexcept { return entity_; }

    /// Queues adding or replacing components.
    template <class... Cs>
    EntityCommands& insert(Cs... components) {
        commands_->queue(command::Insert<Cs...>{entity_, std::tuple<Cs...>(std::move(components)...)});
        return *this;
    }
    /// Queues removing components.
    template <class... Cs>
    EntityCommands& remove() {
        commands_->queue(command::Remove<Cs...>{entity_});
        return *this;
    }
    /// Despawns the entity and its descendants.
    void despawn() { commands_->queue(command::Despawn{entity_}); }

    /// Queues attaching the entity below `parent`.
    EntityCommands& set_parent(Entity parent) {
        commands_->queue(command::SetParent{entity_, parent});
        return *this;
    }
    /// Queues attaching `child` below the entity.
    EntityCommands& add_child(Entity child) {
        commands_->queue(command::SetParent{child, entity_});
        return *this;
    }
    /// Queues detaching the entity from its parent.
    EntityCommands& remove_parent() {
        commands_->queue(command::RemoveParent{entity_});
        return *this;
    }
    /// Spawns an observer of triggers aimed at this entity; it goes when the
    /// entity is despawned.
    EntityCommands& observe(std::shared_ptr<ObserverRunner> runner) {
        commands_->queue(command::AddObserver{std::move(runner), {entity_}});
        return *this;
    }

private:
    Entity entity_;
    Commands* commands_;
};

template <class... Cs>
EntityCommands Commands::spawn(Cs... components) {
    const Entity entity = world_->entities().reserve();
    queue(command::Spawn<Cs...>{entity, std::tuple<Cs...>(std::move(components)...)});
    return EntityCommands(entity, *this);
}

inline EntityCommands Commands::entity(Entity entity) { return EntityCommands(entity, *this); }

}  // namespace render_platform::app
