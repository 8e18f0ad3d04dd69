#pragma once

// The application: a world, its plug-ins and a runner that drives frames.
//
//   App app;
//   app.add_plugins(DefaultPlugins{}, MyPlugin{});
//   app.add_systems(Update{}, system("my::tick", [](ResMut<Counter> c) { ++c->value; }));
//   AppExit exit = app.run();
//
// Failures inside a frame follow the rule of errors.hpp. An exception that
// reaches the runner is logged, turned into a `PanicEvent` trigger (whose
// observers run at once) and ends the run with an error exit; it never
// leaves `run`, so running an application on a thread of its own is safe.

#include <render_platform/app/change.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/errors.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/schedule.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/type_key.hpp>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace render_platform::app {

/// How a run ended (also the buffered event that asks for the end).
class AppExit {
public:
    static AppExit success() noexcept { return AppExit(0); }
    /// An error exit; code 0 counts as 1.
    static AppExit error(std::uint8_t code = 1) noexcept { return AppExit(code == 0 ? 1 : code); }

    bool is_success() const noexcept { return code_ == 0; }
    bool is_error() const noexcept { return code_ != 0; }
    /// 0 for success.
    std::uint8_t code() const noexcept { return code_; }

    friend bool operator==(const AppExit&, const AppExit&) = default;

private:
    explicit AppExit(std::uint8_t code) : code_(code) {}
    std::uint8_t code_;
};

/// Triggered (globally) when a frame failed with an exception that ends the
/// application, or by any code that reports such a failure.
struct PanicEvent {
    std::string message;
};

/// Drives the frames of an application until it exits.
class Runner {
public:
    virtual ~Runner() = default;
    virtual AppExit run(App& app) = 0;
};

/// One frame (the default runner).
class RunOnceRunner final : public Runner {
public:
    AppExit run(App& app) override;
};

/// Frames until an exit is asked for, each starting at least `wait` after
/// the previous one started: the runner sleeps the remainder on the
/// application's clock (`FrameClock`).
class LoopRunner final : public Runner {
public:
    explicit LoopRunner(std::chrono::nanoseconds wait) : wait_(wait) {}
    std::chrono::nanoseconds wait() const noexcept { return wait_; }
    AppExit run(App& app) override;

private:
    std::chrono::nanoseconds wait_;
};

/// Installs the run-once or the loop runner.
class ScheduleRunnerPlugin final : public Plugin {
public:
    static ScheduleRunnerPlugin run_once() { return ScheduleRunnerPlugin(std::nullopt); }
    static ScheduleRunnerPlugin run_loop(std::chrono::nanoseconds wait) { return ScheduleRunnerPlugin(wait); }

    /// The loop's minimum frame period, nothing for run-once.
    const std::optional<std::chrono::nanoseconds>& loop_wait() const noexcept { return wait_; }
    void build(App& app) override;

private:
    explicit ScheduleRunnerPlugin(std::optional<std::chrono::nanoseconds> wait) : wait_(wait) {}
    std::optional<std::chrono::nanoseconds> wait_;
};

class App {
public:
    /// An application with the frame's schedules, `AppExit` events and the
    /// per-frame turnover of every registered event type.
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() noexcept { return world_; }

    /// Adds plug-ins and plug-in groups, in order.
    template <class... Ps>
    App& add_plugins(Ps... plugins) {
        (add_one(std::move(plugins)), ...);
        return *this;
    }

    template <class P>
    bool is_plugin_added() const noexcept {
        for (const PluginEntry& entry : plugins_) {
            if (entry.key.index == vorrik_utils::type_index<P>()) return true;
        }
        return false;
    }

    /// The added plug-in of type P, or nullptr.
    template <class P>
    const P* get_added_plugin() const noexcept {
        for (const PluginEntry& entry : plugins_) {
            if (entry.key.index == vorrik_utils::type_index<P>()) return static_cast<const P*>(entry.plugin.get());
        }
        return nullptr;
    }

    template <class... Cs>
    App& add_systems(const ScheduleLabel& label, Cs... configs) {
        Schedule& schedule = world_.schedules().entry(label);
        (schedule.add_systems(std::move(configs)), ...);
        return *this;
    }

    template <class... Cs>
    App& configure_sets(const ScheduleLabel& label, Cs... configs) {
        Schedule& schedule = world_.schedules().entry(label);
        (schedule.configure_set(std::move(configs)), ...);
        return *this;
    }

    template <class T>
    App& init_resource() {
        world_.init_resource<T>();
        return *this;
    }

    template <class T>
    App& insert_resource(T value) {
        world_.insert_resource(std::move(value));
        return *this;
    }

    /// Registers the buffered event E: an `Events<E>` resource whose buffers
    /// turn over in `First`. Registering twice changes nothing.
    template <class E>
    App& add_event() {
        if (world_.contains_resource<Events<E>>()) return *this;
        world_.init_resource<Events<E>>();
        register_event_update(+[](World& world) {
            if (ResourceCell<Events<E>>* cell = world.resource_cell<Events<E>>()) cell->value.update();
        });
        return *this;
    }

    App& add_observer(std::shared_ptr<ObserverRunner> runner) {
        world_.add_observer(std::move(runner));
        return *this;
    }

    /// Makes an empty schedule for `label` if it has none.
    App& init_schedule(const ScheduleLabel& label) {
        world_.schedules().entry(label);
        return *this;
    }

    App& set_runner(std::unique_ptr<Runner> runner) {
        runner_ = std::move(runner);
        return *this;
    }

    /// Calls every plug-in's `finish`, then every plug-in's `cleanup`; the
    /// second call does nothing.
    void finish();

    /// One frame: the start-up schedules the first time, then the labels of
    /// `MainScheduleOrder`.
    void update();

    /// One frame under the runner's failure rule; the exit asked for in it,
    /// an error exit when it failed, or nothing to go on.
    std::optional<AppExit> update_guarded();

    /// The first error among the `AppExit` events sent since the last call,
    /// else success when there were any, else nothing.
    std::optional<AppExit> should_exit();

    /// Finishes the plug-ins, builds every schedule (a cycle ends the run
    /// with an error exit before any frame) and hands over to the runner.
    AppExit run();

private:
    template <class P>
    void add_one(P plugin) {
        if constexpr (std::derived_from<P, PluginGroup>) {
            plugin.build().finish(*this);
        } else {
            static_assert(std::derived_from<P, Plugin>, "add_plugins takes plug-ins and plug-in groups");
            add_entry(PluginEntry::of(std::move(plugin)));
        }
    }

    friend class PluginGroupBuilder;
    void add_entry(PluginEntry entry);
    void register_event_update(void (*update)(World&));
    AppExit fail(const std::string& message);

    World world_;
    std::vector<PluginEntry> plugins_;
    std::unique_ptr<Runner> runner_;
    std::uint64_t exit_cursor_ = 0;
    bool finished_ = false;
    bool started_ = false;
};

}  // namespace render_platform::app
