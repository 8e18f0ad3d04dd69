#pragma once

// Observers: systems run at the point where an event is triggered, not in a
// schedule. The function's first parameter is `Trigger<E>`, the rest are
// system parameters; its commands are applied as soon as it returns, so a
// chain of triggers unfolds inside the command (or call) that started it.
//
//   world.add_observer(observer("my::on_panic", [](Trigger<PanicEvent> t, Commands c) {...}));
//   commands.entity(e).observe(observer("my::on_hit", ...));  // only for triggers aimed at e

#include <render_platform/app/entity.hpp>
#include <render_platform/app/errors.hpp>
#include <render_platform/app/observer_registry.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/type_key.hpp>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace render_platform::app {

/// The event an observer runs for, and the entity it was aimed at (the
/// placeholder for a global trigger).
template <class E>
class Trigger {
public:
    Trigger(const E& event, Entity target) : event_(&event), target_(target) {}
    const E& event() const noexcept { return *event_; }
    Entity target() const noexcept { return target_; }

private:
    const E* event_;
    Entity target_;
};

namespace observer_detail {

template <class E, class F, class... Ps>
class ObserverSystem final : public ObserverRunner {
public:
    ObserverSystem(std::string name, F body) : body_(std::move(body)) { meta_.name = std::move(name); }

    vorrik_utils::TypeKey event_key() const noexcept override { return vorrik_utils::type_key<E>(); }
    const std::string& name() const noexcept override { return meta_.name; }

    void run(World& world, const void* event, Entity target) override {
        if (!states_) {
            meta_.last_run = world.change_tick().minus(Tick::kMaxChangeAge);
            states_.emplace(world, meta_);
        }
        if (std::optional<ParamError> error = states_->validate(world)) {
            if (!std::exchange(meta_.reported_invalid, true)) {
                vorrik_log::error(kLogTarget, "{}: {}", meta_.name, error->describe());
            }
            return;
        }
        try {
            const SystemTicks ticks{meta_.last_run, world.increment_change_tick()};
            meta_.last_run = ticks.this_run;
            const World::RunningScope scope(world, ticks);
            states_->call(body_, world, ticks, Trigger<E>(*static_cast<const E*>(event), target));
        } catch (...) {
            const std::string text = stop_or_escalate(meta_.name);
            vorrik_log::error(kLogTarget, "{}: {}", meta_.name, text);
        }
        states_->apply(world);
    }

    void check_ticks(Tick now) noexcept override { meta_.last_run.check_tick(now); }

private:
    F body_;
    SystemMeta meta_;
    std::optional<ParamStates<Ps...>> states_;
};

template <class F, class... A>
struct ObserverFor;

template <class F, class E, class... A>
struct ObserverFor<F, Trigger<E>, A...> {
    using Type = ObserverSystem<E, F, std::remove_cvref_t<A>...>;
};

template <class F, class... A>
std::shared_ptr<ObserverRunner> make_observer(std::string name, F body, system_detail::TypeList<A...>) {
    static_assert(sizeof...(A) >= 1, "an observer takes Trigger<E> first");
    using Type = typename ObserverFor<F, std::remove_cvref_t<A>...>::Type;
    return std::make_shared<Type>(std::move(name), std::move(body));
}

}  // namespace observer_detail

/// An observer named `name` of the event of `body`'s first parameter.
template <class F>
std::shared_ptr<ObserverRunner> observer(std::string name, F body) {
    using Sig = system_detail::Signature<F>;
    static_assert(std::is_void_v<typename Sig::Result>, "an observer returns nothing");
    return observer_detail::make_observer(std::move(name), std::move(body), typename Sig::Args{});
}

}  // namespace render_platform::app
