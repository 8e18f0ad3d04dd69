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

template <class... Cs>
struct Spawn {
    Entity entity;
    std::tuple<Cs...> components;
    void apply(World& world) {
        std::apply([&](Cs&... values) { world.spawn_reserved(entity, std::move(values)...); }, components);
    }
};

template <class... Cs>
struct Insert {
    Entity entity;
    std::tuple<Cs...> components;
    void apply(World& world) {
        std::apply([&](Cs&... values) { world.insert(entity, std::move(values)...); }, components);
    }
};

template <class... Cs>
struct Remove {
    Entity entity;
    void apply(World& world) {
        if (!world.is_alive(entity)) throw EntityDoesNotExist(entity, "remove");
        (world.remove<Cs>(entity), ...);
    }
};

struct Despawn {
    Entity entity;
    /// Despawning what is already gone is no failure: it is only noted.
    void apply(World& world) {
        if (!world.despawn(entity) && !world.entities().free(entity)) {
            vorrik_log::warn(kLogTarget, "despawn: entity {} does not exist", entity);
        }
    }
};

struct SetParent {
    Entity child;
    Entity parent;
    void apply(World& world) { world.set_parent(child, parent); }
};

struct RemoveParent {
    Entity child;
    void apply(World& world) {
        if (!world.is_alive(child)) throw EntityDoesNotExist(child, "remove_parent");
        world.remove_parent(child);
    }
};

template <class T>
struct InsertResource {
    T value;
    void apply(World& world) { world.insert_resource(std::move(value)); }
};

template <class T>
struct InitResource {
    void apply(World& world) { world.init_resource<T>(); }
};

template <class T>
struct RemoveResource {
    void apply(World& world) { world.remove_resource<T>(); }
};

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

template <class E>
struct SendEvent {
    E event;
    void apply(World& world) { world.resource_mut<Events<E>>().write().send(std::move(event)); }
};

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

class Commands {
public:
    Commands(CommandQueue& queue, World& world) : queue_(&queue), world_(&world) {}

    /// Reserves the entity's id now; it becomes live with `components` when
    /// the command is applied.
    template <class... Cs>
    EntityCommands spawn(Cs... components);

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

    template <class T>
    void insert_resource(T value) {
        queue(command::InsertResource<T>{std::move(value)});
    }
    template <class T>
    void init_resource() {
        queue(command::InitResource<T>{});
    }
    template <class T>
    void remove_resource() {
        queue(command::RemoveResource<T>{});
    }

    template <class E>
    void trigger(E event) {
        queue(command::TriggerEvent<E>{std::move(event), {}});
    }
    template <class E>
    void trigger_targets(E event, std::vector<Entity> targets) {
        queue(command::TriggerEvent<E>{std::move(event), std::move(targets)});
    }

    template <class E>
    void send_event(E event) {
        queue(command::SendEvent<E>{std::move(event)});
    }

    void add_observer(std::shared_ptr<ObserverRunner> runner) {
        queue(command::AddObserver{std::move(runner), {}});
    }

private:
    CommandQueue* queue_;
    World* world_;
};

class EntityCommands {
public:
    EntityCommands(Entity entity, Commands& commands) : entity_(entity), commands_(&commands) {}

    Entity id() const noexcept { return entity_; }

    template <class... Cs>
    EntityCommands& insert(Cs... components) {
        commands_->queue(command::Insert<Cs...>{entity_, std::tuple<Cs...>(std::move(components)...)});
        return *this;
    }
    template <class... Cs>
    EntityCommands& remove() {
        commands_->queue(command::Remove<Cs...>{entity_});
        return *this;
    }
    /// Despawns the entity and its descendants.
    void despawn() { commands_->queue(command::Despawn{entity_}); }

    EntityCommands& set_parent(Entity parent) {
        commands_->queue(command::SetParent{entity_, parent});
        return *this;
    }
    EntityCommands& add_child(Entity child) {
        commands_->queue(command::SetParent{child, entity_});
        return *this;
    }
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
