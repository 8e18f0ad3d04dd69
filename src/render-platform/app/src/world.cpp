/*
 * Implements the entity world: despawning, the hierarchy, observers, command queues, change-tick
 * upkeep and schedule runs. Links are stored on both sides, Parent against Children and an
 * observer's watched list against ObservedBy, and despawn_one takes them apart before it erases
 * components and frees the entity. Commands run through flush and apply_commands, which catch
 * their exceptions. Observers and schedules receive this same World and may change it, so triggers
 * work from snapshots and a running schedule is taken out of the store.
 */
#include <render_platform/app/world.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/errors.hpp>
#include <render_platform/app/schedule.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/small_vector.hpp>

#include <algorithm>

namespace render_platform::app {

namespace {

void erase_value(std::vector<Entity>& list, Entity value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

void log_command_error(std::string_view command, const std::exception& error) {
    vorrik_log::error(kLogTarget, "{}: {}", command, error.what());
}

World::World() : World(Tick(1)) {}

// last_change_tick_ starts one behind the first tick, so a write at the first tick already counts
// as new.
World::World(Tick first_tick)
    : schedules_(std::make_unique<Schedules>()),
      own_queue_(std::make_unique<CommandQueue>()),
      change_tick_(first_tick),
      last_change_tick_(first_tick.minus(1)),
      last_check_tick_(first_tick) {}

World::~World() = default;

void World::require_alive(Entity entity, std::string_view operation) const {
    if (!entities_.is_alive(entity)) throw EntityDoesNotExist(entity, operation);
}

bool World::despawn(Entity entity) {
    if (!entities_.is_alive(entity)) return false;
    despawn_one(entity);
    return true;
}

void World::despawn_one(Entity entity) {
    if (Column<Children>* children = column<Children>()) {
        if (Children* list = children->get(entity)) {
            // Moved out because each child's despawn calls detach, which edits this entity's
            // Children and erases the component once its list is empty.
            const std::vector<Entity> descendants = std::move(list->children_);
            for (const Entity child : descendants) {
                // An earlier child's despawn can take a sibling with it, such as an observer whose
                // last target was that child.
                if (entities_.is_alive(child)) despawn_one(child);
            }
        }
    }
    // Passing false keeps a despawned entity out of orphans_, which is for children that live on
    // without a parent.
    detach(entity, false);

    if (Column<ObservedBy>* observed = column<ObservedBy>()) {
        if (ObservedBy* by = observed->get(entity)) {
            // Taken out first, because the nested despawn below erases from the same columns while
            // the loop runs.
            const std::vector<Entity> observers = std::move(by->observers);
            for (const Entity observer_entity : observers) {
                Observer* watching = column_or_create<Observer>().get(observer_entity);
                if (watching == nullptr) continue;
                erase_value(watching->watched, entity);
                observer_registry_.remove_target(watching->runner->event_key().index, observer_entity, entity);
                // An observer goes with its last target: one that watches A and B survives the
                // despawn of A and goes with B. Observers without targets stand in no ObservedBy
                // list and do not reach this line.
                if (watching->watched.empty() && entities_.is_alive(observer_entity)) despawn_one(observer_entity);
            }
        }
    }
    if (Column<Observer>* observers = column<Observer>()) {
        if (Observer* self = observers->get(entity)) {
            // The entity may itself be an observer. It leaves the registry and its targets' lists
            // while its Observer component, which names those targets, still exists.
            observer_registry_.remove(*self, entity);
            for (const Entity target : self->watched) {
                if (ObservedBy* by = column_or_create<ObservedBy>().get(target)) erase_value(by->observers, entity);
            }
        }
    }

    for (const std::unique_ptr<ErasedColumn>& stored : columns_) {
        if (stored) stored->erase(entity);
    }
    // Freed last, so the entity still counts as alive while its links and components are removed.
    entities_.free(entity);
}

// Walks up the parents, so an entity is not its own descendant. The walk ends because set_parent
// refuses links that would close a loop.
bool World::is_descendant(Entity entity, Entity ancestor) const {
    for (const Parent* parent = get<Parent>(entity); parent != nullptr; parent = get<Parent>(parent->get())) {
        if (parent->get() == ancestor) return true;
    }
    return false;
}

void World::set_parent(Entity child, Entity parent) {
    require_alive(child, "set_parent");
    require_alive(parent, "set_parent");
    // With A above B above C, set_parent(A, C) finds A among C's ancestors and throws. The checks
    // come before detach, so a refused call leaves the old link in place.
    if (child == parent || is_descendant(parent, child)) {
        throw HierarchyError(fmt::format("set_parent: {} cannot become a child of {}, which lies below it", child, parent));
    }
    // Setting the same parent again changes nothing, neither the order of the siblings nor a tick.
    if (const Parent* current = get<Parent>(child); current != nullptr && current->get() == parent) return;
    detach(child, false);
    const Tick tick = write_tick();
    column_or_create<Parent>().insert(child, Parent(parent), tick);
    Column<Children>& children = column_or_create<Children>();
    if (children.get(parent) == nullptr) children.insert(parent, Children{}, tick);
    children.get(parent)->children_.push_back(child);
    // The push went through a plain pointer, which records no change, so the tick is set by hand.
    children.ticks_at(children.position(parent.index())).changed = tick;
}

void World::remove_parent(Entity child) { detach(child, true); }

// Removes both sides of the link and does nothing for a child without a parent. A Children
// component is erased with its last entry, so an entity has one only while it has children.
void World::detach(Entity child, bool orphaned) {
    Column<Parent>* parents = column<Parent>();
    const Parent* parent = parents == nullptr ? nullptr : parents->get(child);
    if (parent == nullptr) return;
    const Entity old_parent = parent->get();
    parents->erase(child);
    Column<Children>& children = column_or_create<Children>();
    if (Children* list = children.get(old_parent)) {
        erase_value(list->children_, child);
        if (list->children_.empty()) {
            children.erase(old_parent);
        } else {
            children.ticks_at(children.position(old_parent.index())).changed = write_tick();
        }
    }
    if (orphaned) orphans_.push_back(Orphan{child, write_tick()});
}

void World::clear_trackers() {
    const Tick previous_end = last_change_tick_;
    last_change_tick_ = increment_change_tick();
    // Compared with the previous boundary, not the new one: an orphan recorded since the last call
    // survives this call and is dropped at the next, which leaves readers time to see it.
    std::erase_if(orphans_, [&](const Orphan& orphan) {
        return !orphan.tick.is_newer_than(previous_end, change_tick_);
    });
}

Entity World::add_observer(std::shared_ptr<ObserverRunner> runner, std::vector<Entity> watched) {
    // All targets are checked before anything is spawned or linked, so a dead one leaves no
    // half-made observer.
    for (const Entity target : watched) require_alive(target, "observe");
    const Entity entity = spawn(Name{runner->name()});
    for (const Entity target : watched) {
        Column<ObservedBy>& observed = column_or_create<ObservedBy>();
        if (observed.get(target) == nullptr) observed.insert(target, ObservedBy{}, write_tick());
        observed.get(target)->observers.push_back(entity);
    }
    insert_one(entity, Observer{std::move(runner), std::move(watched)});
    return entity;
}

void World::trigger_erased(std::size_t event_index, const void* event, std::span<const Entity> targets) {
    // Runs a snapshot of the list and looks each observer up again before its turn, so one that an
    // earlier observer despawned is skipped.
    const auto run_all = [&](const std::vector<Entity>* observers, Entity target) {
        if (observers == nullptr) return;
        // Observers may come and go while these run.
        const vorrik_utils::SmallVector<Entity, 8> snapshot = [&] {
            vorrik_utils::SmallVector<Entity, 8> copy;
            for (const Entity observer_entity : *observers) copy.push_back(observer_entity);
            return copy;
        }();
        for (const Entity observer_entity : snapshot) {
            Column<Observer>* column_of_observers = column<Observer>();
            const Observer* found = column_of_observers == nullptr ? nullptr : column_of_observers->get(observer_entity);
            if (found == nullptr) continue;
            // This copy keeps the runner alive even if it despawns its own observer while running.
            const std::shared_ptr<ObserverRunner> runner = found->runner;
            runner->run(*this, event, target);
        }
    };
    // Without targets the global observers run once, with the placeholder entity. With targets A
    // and B they run twice, and each target's own observers follow them.
    if (targets.empty()) {
        run_all(observer_registry_.global(event_index), Entity::PLACEHOLDER);
        return;
    }
    for (const Entity target : targets) {
        run_all(observer_registry_.global(event_index), target);
        run_all(observer_registry_.targeted(event_index, target), target);
    }
}

Commands World::commands() { return Commands(*own_queue_, *this); }

// Loops because a command may queue more commands while it is applied.
void World::flush() {
    while (!own_queue_->empty()) apply_commands(*own_queue_);
}

void World::apply_commands(CommandQueue& queue) {
    // The try block surrounds one command at a time, so an error the handler accepts does not stop
    // the commands behind it.
    queue.drain(*this, [&](std::string_view name, const auto& apply) {
        try {
            apply();
        } catch (const vorrik_utils::Error& error) {
            report_command_error(name, error);
        } catch (const vorrik_utils::Panic& panic) {
            report_command_error(name, panic);
        } catch (...) {
            stop_or_escalate(name);
        }
    });
}

void World::report_command_error(std::string_view command, const std::exception& error) const {
    error_handler_(command, error);
}

void World::check_change_ticks() {
    const Tick now = change_tick_;
    // The full sweep runs only after kCheckThreshold ticks. Whatever stores ticks for long needs a
    // visit below.
    if (now.get() - last_check_tick_.get() < Tick::kCheckThreshold) return;
    for (const std::unique_ptr<ErasedColumn>& stored : columns_) {
        if (stored) stored->check_ticks(now);
    }
    resources_.check_ticks(now);
    schedules_->for_each([&](Schedule& schedule) { schedule.check_ticks(now); });
    if (Column<Observer>* observers = column<Observer>()) {
        for (Observer& observer_value : observers->values()) observer_value.runner->check_ticks(now);
    }
    last_change_tick_.check_tick(now);
    last_check_tick_ = now;
}

void World::run_schedule(const ScheduleLabel& label) {
    if (!try_run_schedule(label)) vorrik_utils::panic("schedule {} does not exist", label.name());
}

bool World::try_run_schedule(const ScheduleLabel& label) {
    // The schedule is out of the store while it runs, so its systems may edit Schedules. Running
    // the same label from inside finds nothing: this returns false and run_schedule panics.
    std::unique_ptr<Schedule> schedule = schedules_->take(label);
    if (!schedule) return false;
    struct PutBack {
        Schedules& schedules;
        std::unique_ptr<Schedule>& schedule;
        // The destructor returns the schedule even when a system's exception leaves run.
        ~PutBack() { schedules.put_back(std::move(schedule)); }
    } put_back{*schedules_, schedule};
    schedule->run(*this);
    return true;
}

void command::AddObserver::apply(World& world) { world.add_observer(std::move(runner), std::move(watched)); }

}  // namespace render_platform::app
