#pragma once

// Which observer entities watch which triggered event, globally or for one
// target entity. Observers are entities carrying an `Observer`; the world
// keeps this index in step when they are spawned and despawned.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/tick.hpp>

#include <vorrik_utils/type_key.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace render_platform::app {

class World;

/// The system an observer runs for each trigger of its event.
class ObserverRunner {
public:
    virtual ~ObserverRunner() = default;
    virtual vorrik_utils::TypeKey event_key() const noexcept = 0;
    virtual const std::string& name() const noexcept = 0;
    /// Runs the observer for `event` (of `event_key()`'s type) aimed at
    /// `target` (the placeholder for a global trigger) and applies its
    /// commands.
    virtual void run(World& world, const void* event, Entity target) = 0;
    virtual void check_ticks(Tick now) noexcept = 0;
};

/// The component of an observer entity. An observer with watched entities
/// runs only for triggers aimed at them, one without for every trigger.
struct Observer {
    std::shared_ptr<ObserverRunner> runner;
    std::vector<Entity> watched;
};

/// On an entity that observers watch: those observers.
struct ObservedBy {
    std::vector<Entity> observers;
};

class ObserverRegistry {
public:
    void add(const Observer& observer, Entity entity);
    void remove(const Observer& observer, Entity entity);
    /// Stops `observer` (of event `event_index`) watching `target`.
    void remove_target(std::size_t event_index, Entity observer, Entity target);

    /// Observers of every trigger of the event, in the order they came.
    const std::vector<Entity>* global(std::size_t event_index) const;
    /// Observers of the event's triggers aimed at `target`.
    const std::vector<Entity>* targeted(std::size_t event_index, Entity target) const;

private:
    struct PerEvent {
        std::vector<Entity> global;
        std::unordered_map<std::uint64_t, std::vector<Entity>> by_target;
    };
    std::vector<PerEvent> events_;
};

}  // namespace render_platform::app
