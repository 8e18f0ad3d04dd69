/*
 * Indexes observer entities by event and target. Each event slot holds a global list, for
 * observers with an empty watched list, and a map from target bits to the observers of that
 * target. add() files an observer by its watched list and remove() reads that list to find it
 * again, so the two calls must see the same targets.
 */
#include <render_platform/app/observer_registry.hpp>

#include <algorithm>

namespace render_platform::app {

namespace {

void erase_value(std::vector<Entity>& list, Entity value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

void ObserverRegistry::add(const Observer& observer, Entity entity) {
    const std::size_t index = observer.runner->event_key().index;
    // Slots grow on demand: event index 5 in an empty registry creates slots 0 to 5.
    if (index >= events_.size()) events_.resize(index + 1);
    PerEvent& per_event = events_[index];
    if (observer.watched.empty()) {
        per_event.global.push_back(entity);
    } else {
        for (const Entity target : observer.watched) per_event.by_target[target.to_bits()].push_back(entity);
    }
}

void ObserverRegistry::remove(const Observer& observer, Entity entity) {
    const std::size_t index = observer.runner->event_key().index;
    if (index >= events_.size()) return;
    PerEvent& per_event = events_[index];
    if (observer.watched.empty()) {
        erase_value(per_event.global, entity);
        return;
    }
    for (const Entity target : observer.watched) remove_target(index, entity, target);
}

void ObserverRegistry::remove_target(std::size_t event_index, Entity observer, Entity target) {
    if (event_index >= events_.size()) return;
    auto& by_target = events_[event_index].by_target;
    const auto found = by_target.find(target.to_bits());
    if (found == by_target.end()) return;
    erase_value(found->second, observer);
    // Emptied lists are dropped, so targeted() returns null for a target that has lost its last
    // observer.
    if (found->second.empty()) by_target.erase(found);
}

// Null means the event has no slot; a slot without global observers gives an empty list. Do not
// keep the pointer across add(), which can resize events_.
const std::vector<Entity>* ObserverRegistry::global(std::size_t event_index) const {
    if (event_index >= events_.size()) return nullptr;
    return &events_[event_index].global;
}

const std::vector<Entity>* ObserverRegistry::targeted(std::size_t event_index, Entity target) const {
    if (event_index >= events_.size()) return nullptr;
    const auto& by_target = events_[event_index].by_target;
    const auto found = by_target.find(target.to_bits());
    return found == by_target.end() ? nullptr : &found->second;
}

}  // namespace render_platform::app
