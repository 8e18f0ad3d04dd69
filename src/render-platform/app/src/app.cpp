/*
 * Drives an application from plugin setup to exit. Adding a plugin builds it at once; `run` then
 * finishes the plugins, initializes the schedules and hands control to a runner, which calls
 * `update_guarded` once or in a loop. Each update runs the startup schedules the first time, then
 * the main ones in order, all on the one world. Exceptions that leave setup, a frame or the runner
 * end in `fail`, which turns them into an error exit.
 */
#include <render_platform/app/app.hpp>

#include <vorrik_log/log.hpp>

#include <exception>

namespace render_platform::app {

namespace {

/// The buffer turnover of every registered event type.
struct EventUpdaters {
    std::vector<void (*)(World&)> updaters;
};

}  // namespace

App::App() {
    world_.insert_resource(MainScheduleOrder{});
    const MainScheduleOrder& order = world_.resource<MainScheduleOrder>();
    for (const ScheduleLabel& label : order.startup_labels()) world_.schedules().entry(label);
    for (const ScheduleLabel& label : order.labels()) world_.schedules().entry(label);
    // `register_event_update` throws `MissingResource` without this resource, so it goes in before
    // the first event type.
    world_.insert_resource(EventUpdaters{});
    add_systems(First{}, system("render_platform::app::update_events", [](World& world) {
                    for (void (*update)(World&) : world.resource<EventUpdaters>().updaters) update(world);
                }));
    add_event<AppExit>();
}

App::~App() = default;

void App::register_event_update(void (*update)(World&)) {
    world_.resource_mut<EventUpdaters>().bypass_change_detection().updaters.push_back(update);
}

void App::add_entry(PluginEntry entry) {
    if (entry.plugin->is_unique()) {
        for (const PluginEntry& added : plugins_) {
            if (added.key == entry.key) throw DuplicatePluginError(entry.key.name);
        }
    }
    // Taken before the move empties `entry`. `build` may add further plugins and so reallocate
    // `plugins_`, but the plugin object itself stays where it is.
    Plugin* plugin = entry.plugin.get();
    plugins_.push_back(std::move(entry));
    plugin->build(*this);
}

void App::finish() {
    if (finished_) return;
    // Set before the loops, so a nested call returns at once.
    finished_ = true;
    // By position, with the size read anew: a plugin added during this pass is finished too.
    // Cleanup starts only after the whole pass.
    for (std::size_t i = 0; i < plugins_.size(); ++i) plugins_[i].plugin->finish(*this);
    for (std::size_t i = 0; i < plugins_.size(); ++i) plugins_[i].plugin->cleanup(*this);
}

void App::update() {
    if (!started_) {
        // Set first, so the startup schedules are not run again after one of them throws.
        started_ = true;
        for (std::size_t i = 0; i < world_.resource<MainScheduleOrder>().startup_labels().size(); ++i) {
            world_.try_run_schedule(world_.resource<MainScheduleOrder>().startup_labels()[i]);
        }
    }
    // By position: a system may put labels into the order while it runs.
    for (std::size_t i = 0; i < world_.resource<MainScheduleOrder>().labels().size(); ++i) {
        world_.try_run_schedule(world_.resource<MainScheduleOrder>().labels()[i]);
    }
    world_.clear_trackers();
    world_.check_change_ticks();
}

std::optional<AppExit> App::should_exit() {
    ResourceCell<Events<AppExit>>* events = world_.resource_cell<Events<AppExit>>();
    if (events == nullptr) return std::nullopt;
    std::optional<AppExit> result;
    EventReader<AppExit> reader(events->value, exit_cursor_);
    for (const AppExit& exit : reader.read()) {
        // The first exit wins, except that an error replaces a success: success, error 3, error 4
        // gives error 3.
        if (!result || (result->is_success() && exit.is_error())) result = exit;
    }
    return result;
}

AppExit App::fail(const std::string& message) {
    vorrik_log::error(kLogTarget, "the application stopped: {}", message);
    try {
        world_.trigger(PanicEvent{message});
        // Applies what the observers queued on the world, as no further frame will.
        world_.flush();
    } catch (...) {
        vorrik_log::error(kLogTarget, "the panic observers failed: {}", current_exception_text());
    }
    return AppExit::error(1);
}

std::optional<AppExit> App::update_guarded() {
    try {
        update();
    } catch (...) {
        // Returns without reading exit events, so the failure decides the result.
        return fail(current_exception_text());
    }
    return should_exit();
}

AppExit App::run() {
    try {
        finish();
        world_.schedules().for_each([](Schedule& schedule) { schedule.initialize(); });
    } catch (...) {
        return fail(current_exception_text());
    }
    // The local owns the runner while it runs; `runner_` is left empty, so another `run` without a
    // new runner does a single frame.
    std::unique_ptr<Runner> runner = runner_ ? std::move(runner_) : std::make_unique<RunOnceRunner>();
    try {
        return runner->run(*this);
    } catch (...) {
        return fail(current_exception_text());
    }
}

AppExit RunOnceRunner::run(App& app) { return app.update_guarded().value_or(AppExit::success()); }

AppExit LoopRunner::run(App& app) {
    const FrameClock* frame_clock = app.world().get_resource<FrameClock>();
    // Shares ownership, so the clock outlives a replaced `FrameClock`; the loop keeps the one it
    // began with.
    const std::shared_ptr<Clock> clock = frame_clock != nullptr ? frame_clock->clock : std::make_shared<RealClock>();
    for (;;) {
        const Clock::Instant start = clock->now();
        if (std::optional<AppExit> exit = app.update_guarded()) return *exit;
        const auto elapsed = clock->now() - start;
        // With a wait of 16 ms, a 5 ms frame sleeps 11 ms; a 20 ms frame sleeps not at all, and
        // the lost 4 ms are not made up.
        if (elapsed < wait_) clock->sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(wait_ - elapsed));
    }
}

void ScheduleRunnerPlugin::build(App& app) {
    if (wait_) {
        app.set_runner(std::make_unique<LoopRunner>(*wait_));
    } else {
        app.set_runner(std::make_unique<RunOnceRunner>());
    }
}

void PluginGroupBuilder::erase(std::size_t type_index) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->entry.key.index == type_index) {
            // Erasing invalidates `it`, so the search ends here.
            entries_.erase(it);
            return;
        }
    }
}

void PluginGroupBuilder::finish(App& app) {
    for (Member& member : entries_) {
        if (member.enabled) app.add_entry(std::move(member.entry));
    }
    entries_.clear();
}

}  // namespace render_platform::app
