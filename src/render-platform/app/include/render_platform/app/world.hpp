#pragma once

// The world: entities with their components, resources, the observer index,
// the schedules and the change tick. One world holds a whole application;
// systems run on it one at a time.

#include <render_platform/app/change.hpp>
#include <render_platform/app/command_queue.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/errors.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/observer_registry.hpp>
#include <render_platform/app/resource.hpp>
#include <render_platform/app/storage.hpp>
#include <render_platform/app/tick.hpp>

#include <vorrik_utils/type_key.hpp>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace render_platform::app {

class Commands;
class Schedules;
class ScheduleLabel;
template <class... Terms>
class Query;

/// Components a type needs beside it: `using Required = Requires<A, B>;` in
/// the type, or a specialisation of `RequiredComponents` (for enums and types
/// declared elsewhere). Inserting the type inserts each missing one with its
/// default value (and, in turn, what that one requires).
template <class... Ts>
struct Requires {};

/// The components inserted with T: T's own `Required`, or none.
template <class T>
struct RequiredComponents {
    using type = Requires<>;
};

/// For a type that says `using Required = Requires<...>;`.
template <class T>
    requires requires { typename T::Required; }
struct RequiredComponents<T> {
    using type = typename T::Required;
};

/// Receives every failed command with the command's name.
using ErrorHandler = std::function<void(std::string_view command, const std::exception& error)>;

/// The default handler: the error log "{name}: {error}".
void log_command_error(std::string_view command, const std::exception& error);

/// The entities with their components, the resources, the observers, the schedules and the change tick of one application.
class World {
public:
    /// A world whose change tick starts at 1.
    World();
    /// A world whose change tick starts at `first_tick` (worlds start at 1);
    /// long runs reach every tick, so the wrap can be met early on purpose.
    explicit World(Tick first_tick);
    /// Drops every component and resource.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- entities and components ------------------------------------

    /// A new entity with `components` (and what they require).
    template <class... Cs>
    Entity spawn(Cs... components) {
        const Entity entity = entities_.alloc();
        insert_all(entity, std::move(components)...);
        return entity;
    }

    /// Whether `entity` was spawned and not despawned since (its generation is current).
    bool is_alive(Entity entity) const noexcept { return entities_.is_alive(entity); }

    /// Despawns `entity` and all its descendants: their components go, they
    /// leave their parent's children, observers of them go and, when they
    /// observe nothing else, despawn too. False when `entity` is not alive.
    bool despawn(Entity entity);

    /// Adds or replaces components of a live entity; throws
    /// `EntityDoesNotExist` otherwise.
    template <class... Cs>
    void insert(Entity entity, Cs... components) {
        require_alive(entity, "insert");
        insert_all(entity, std::move(components)...);
    }

    /// Removes the T of `entity` and hands it back; nothing when absent.
    template <class T>
    std::optional<T> remove(Entity entity) {
        static_assert(!std::is_same_v<T, Children>, "children follow their Parent: remove the Parent of each child");
        if constexpr (std::is_same_v<T, Parent>) {
            std::optional<Parent> parent = get_copy<Parent>(entity);
            remove_parent(entity);
            return parent;
        } else if constexpr (std::is_same_v<T, Observer>) {
            Column<Observer>* observers = column<Observer>();
            if (observers == nullptr || observers->get(entity) == nullptr) return std::nullopt;
            observer_registry_.remove(*observers->get(entity), entity);
            return observers->take(entity);
        } else {
            Column<T>* stored = column<T>();
            return stored == nullptr ? std::nullopt : stored->take(entity);
        }
    }

    /// Whether `entity` has a T.
    template <class T>
    bool has(Entity entity) const noexcept {
        const Column<T>* stored = column<T>();
        return stored != nullptr && stored->contains(entity);
    }

    /// The T of `entity`, or null; reading marks nothing changed.
    template <class T>
    const T* get(Entity entity) const noexcept {
        Column<T>* stored = column<T>();
        return stored == nullptr ? nullptr : stored->get(entity);
    }

    /// Write access to the T of `entity` (empty when absent).
    template <class T>
    Mut<T> get_mut(Entity entity) noexcept {
        Column<T>* stored = column<T>();
        if (stored == nullptr) return {};
        const std::uint32_t at = stored->position(entity.index());
        if (at == ErasedColumn::kNone || stored->entities()[at] != entity) return {};
        return Mut<T>(&stored->value_at(at), &stored->ticks_at(at), read_ticks());
    }

    /// Attaches `child` below `parent` (detaching it from its old parent).
    /// Throws `EntityDoesNotExist` for a dead entity and `HierarchyError`
    /// when `parent` is `child` or lies below it.
    void set_parent(Entity child, Entity parent);
    /// Detaches `child` from its parent; nothing when it has none.
    void remove_parent(Entity child);

    /// An entity that lost its parent (and lives on as a root), and when.
    struct Orphan {
        /// The entity, a root now.
        Entity entity;
        /// The change tick at which it lost its parent.
        Tick tick;
    };
    /// The entities that lost their parent in this frame or the one before
    /// (kept as long as buffered events are).
    const std::vector<Orphan>& orphans() const noexcept { return orphans_; }

    /// The entities matching `Terms` (see query.hpp), read with the ticks of the running system.
    template <class... Terms>
    Query<Terms...> query();

    // ---- resources -----------------------------------------------------

    /// Adds or replaces the T resource.
    template <class T>
    void insert_resource(T value) {
        resources_.insert(std::move(value), write_tick());
    }

    /// Inserts T's default value when there is no T; the T either way.
    template <class T>
    T& init_resource() {
        if (ResourceCell<T>* cell = resources_.cell<T>()) return cell->value;
        resources_.insert(T{}, write_tick());
        return resources_.cell<T>()->value;
    }

    /// Whether there is a T resource.
    template <class T>
    bool contains_resource() const noexcept {
        return resources_.cell<T>() != nullptr;
    }

    /// The T resource, or null; reading marks nothing changed.
    template <class T>
    const T* get_resource() const noexcept {
        ResourceCell<T>* cell = resources_.cell<T>();
        return cell == nullptr ? nullptr : &cell->value;
    }

    /// Write access to the T resource (empty when absent).
    template <class T>
    Mut<T> get_resource_mut() noexcept {
        ResourceCell<T>* cell = resources_.cell<T>();
        return cell == nullptr ? Mut<T>() : Mut<T>(&cell->value, &cell->ticks, read_ticks());
    }

    /// The T resource; throws `MissingResource`.
    template <class T>
    const T& resource() const {
        const T* value = get_resource<T>();
        if (value == nullptr) throw MissingResource(vorrik_utils::type_name<T>());
        return *value;
    }

    /// Write access to the T resource; throws `MissingResource`.
    template <class T>
    Mut<T> resource_mut() {
        Mut<T> value = get_resource_mut<T>();
        if (!value) throw MissingResource(vorrik_utils::type_name<T>());
        return value;
    }

    /// Takes the T resource out of the world; nothing when there is none.
    template <class T>
    std::optional<T> remove_resource() {
        std::unique_ptr<ResourceCell<T>> cell = resources_.take<T>();
        if (!cell) return std::nullopt;
        return std::optional<T>(std::move(cell->value));
    }

    /// Takes the T resource out of the world, calls `body(world, value)` and
    /// puts it back, also when `body` throws. The resource is absent while
    /// `body` runs. Throws `MissingResource` when there is none.
    template <class T, class F>
    decltype(auto) resource_scope(F&& body) {
        std::unique_ptr<ResourceCell<T>> cell = resources_.take<T>();
        if (!cell) throw MissingResource(vorrik_utils::type_name<T>());
        struct PutBack {
            World& world;
            std::unique_ptr<ResourceCell<T>>& cell;
            ~PutBack() { world.resources_.put_back(std::move(cell)); }
        } put_back{*this, cell};
        Mut<T> value(&cell->value, &cell->ticks, read_ticks());
        return std::forward<F>(body)(*this, value);
    }

    /// Storage of resource values with their ticks, for system parameters.
    template <class T>
    ResourceCell<T>* resource_cell() const noexcept {
        return resources_.cell<T>();
    }

    // ---- triggers and observers ----------------------------------------

    /// Runs the observers of E for a global trigger, now.
    template <class E>
    void trigger(E event) {
        trigger_erased(vorrik_utils::type_index<E>(), &event, {});
    }

    /// Runs the observers of E for a trigger aimed at `targets`: for each
    /// target, the global observers, then those watching that target.
    template <class E>
    void trigger_targets(E event, std::span<const Entity> targets) {
        trigger_erased(vorrik_utils::type_index<E>(), &event, targets);
    }
    /// The same for one target.
    template <class E>
    void trigger_targets(E event, Entity target) {
        trigger_erased(vorrik_utils::type_index<E>(), &event, std::span<const Entity>(&target, 1));
    }

    /// Spawns an observer entity running `runner` for every trigger of its
    /// event, or, with `watched`, only for those aimed at these entities.
    Entity add_observer(std::shared_ptr<ObserverRunner> runner, std::vector<Entity> watched = {});

    // ---- commands ------------------------------------------------------

    /// A command queue of the world itself, applied by `flush`.
    Commands commands();

    /// Applies the world's own queue (and whatever its commands queue there).
    void flush();

    /// Applies `queue` in order. A command that throws a `vorrik_utils::Error`
    /// or `vorrik_utils::Panic` goes to the error handler with its name and the
    /// next command runs; any other exception ends the application (it is
    /// rethrown as `SystemPanic` naming the command).
    void apply_commands(CommandQueue& queue);

    /// Where failed commands go instead of the error log.
    void set_error_handler(ErrorHandler handler) { error_handler_ = std::move(handler); }
    /// Hands a failed command to the error handler.
    void report_command_error(std::string_view command, const std::exception& error) const;

    // ---- change ticks --------------------------------------------------

    /// The tick the next system to run gets.
    Tick change_tick() const noexcept { return change_tick_; }
    /// The tick at which the previous frame ended (`clear_trackers`).
    Tick last_change_tick() const noexcept { return last_change_tick_; }

    /// Advances the tick; returns the tick before (the running system's).
    Tick increment_change_tick() noexcept {
        const Tick tick = change_tick_;
        change_tick_ = change_tick_.plus(1);
        return tick;
    }

    /// The ticks that queries and writes outside a system see: the running
    /// system's, or (last frame end, now) outside any system.
    SystemTicks read_ticks() const noexcept {
        return running_ ? running_ticks_ : SystemTicks{last_change_tick_, change_tick_};
    }
    /// The tick writes outside a system stamp: the running system's, or now.
    Tick write_tick() const noexcept { return read_ticks().this_run; }

    /// Marks the end of a frame for change detection outside systems, and
    /// forgets the orphans of the frame before this one.
    void clear_trackers();

    /// Clamps old stored ticks when `Tick::kCheckThreshold` ticks have passed
    /// since the last clamp.
    void check_change_ticks();

    /// While alive, reads and writes through the world use `ticks`.
    class RunningScope {
    public:
        /// Makes the world read and write with `ticks` (a system's) until the scope ends.
        RunningScope(World& world, SystemTicks ticks)
            : world_(world), was_running_(world.running_), previous_(world.running_ticks_) {
            world.running_ = true;
            world.running_ticks_ = ticks;
        }
        /// Gives back the ticks of before.
        ~RunningScope() {
            world_.running_ = was_running_;
            world_.running_ticks_ = previous_;
        }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

    private:
        World& world_;
        bool was_running_;
        SystemTicks previous_;
    };

    // ---- schedules -----------------------------------------------------

    /// The application's schedules, by label.
    Schedules& schedules() noexcept { return *schedules_; }
    /// Runs the schedule; throws `vorrik_utils::Panic` when there is none.
    void run_schedule(const ScheduleLabel& label);
    /// Runs the schedule when it exists; whether it did.
    bool try_run_schedule(const ScheduleLabel& label);

    // ---- storage -------------------------------------------------------

    /// The entity allocator: which entities live and their generations.
    Entities& entities() noexcept { return entities_; }
    /// The entity allocator: which entities live and their generations.
    const Entities& entities() const noexcept { return entities_; }

    /// The storage of T components, or null when no T was ever inserted.
    template <class T>
    Column<T>* column() const noexcept {
        const std::size_t index = vorrik_utils::type_index<T>();
        return index < columns_.size() ? static_cast<Column<T>*>(columns_[index].get()) : nullptr;
    }

    /// The storage of T components, made on first use.
    template <class T>
    Column<T>& column_or_create() {
        const std::size_t index = vorrik_utils::type_index<T>();
        if (index >= columns_.size()) columns_.resize(index + 1);
        if (!columns_[index]) columns_[index] = std::make_unique<Column<T>>();
        return static_cast<Column<T>&>(*columns_[index]);
    }

    /// A reserved entity's spawn: makes it live and inserts `components`.
    template <class... Cs>
    void spawn_reserved(Entity entity, Cs... components) {
        if (!entities_.make_alive(entity)) throw EntityDoesNotExist(entity, "spawn");
        insert_all(entity, std::move(components)...);
    }

private:
    template <class... Cs>
    void insert_all([[maybe_unused]] Entity entity, Cs&&... components) {
        (insert_one(entity, std::move(components)), ...);
        (insert_required<Cs>(entity), ...);
    }

    template <class T>
    void insert_one(Entity entity, T value) {
        static_assert(std::is_same_v<T, std::remove_cvref_t<T>>);
        static_assert(!std::is_same_v<T, Children>, "children follow their Parent: insert a Parent in each child");
        if constexpr (std::is_same_v<T, Parent>) {
            set_parent(entity, value.get());
        } else if constexpr (std::is_same_v<T, Observer>) {
            Column<Observer>& observers = column_or_create<Observer>();
            if (const Observer* old = observers.get(entity)) observer_registry_.remove(*old, entity);
            observers.insert(entity, std::move(value), write_tick());
            observer_registry_.add(*observers.get(entity), entity);
        } else {
            column_or_create<T>().insert(entity, std::move(value), write_tick());
        }
    }

    template <class T>
    void insert_required(Entity entity) {
        insert_required_list(entity, typename RequiredComponents<T>::type{});
    }
    template <class... Rs>
    void insert_required_list([[maybe_unused]] Entity entity, Requires<Rs...>) {
        (insert_if_absent<Rs>(entity), ...);
    }
    template <class R>
    void insert_if_absent(Entity entity) {
        if (has<R>(entity)) return;
        insert_one(entity, R{});
        insert_required<R>(entity);
    }

    template <class T>
    std::optional<T> get_copy(Entity entity) const {
        const T* value = get<T>(entity);
        return value == nullptr ? std::nullopt : std::optional<T>(*value);
    }

    void require_alive(Entity entity, std::string_view operation) const;
    void trigger_erased(std::size_t event_index, const void* event, std::span<const Entity> targets);
    void despawn_one(Entity entity);
    void detach(Entity child, bool orphaned);
    bool is_descendant(Entity entity, Entity ancestor) const;

    Entities entities_;
    std::vector<std::unique_ptr<ErasedColumn>> columns_;
    ResourceStore resources_;
    ObserverRegistry observer_registry_;
    std::unique_ptr<Schedules> schedules_;
    std::unique_ptr<CommandQueue> own_queue_;
    ErrorHandler error_handler_ = log_command_error;
    std::vector<Orphan> orphans_;
    Tick change_tick_;
    Tick last_change_tick_;
    Tick last_check_tick_;
    SystemTicks running_ticks_{};
    bool running_ = false;
};

}  // namespace render_platform::app
