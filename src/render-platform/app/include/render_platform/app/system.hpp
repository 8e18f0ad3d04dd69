#pragma once

// Systems: named functions run on the world. A system function takes system
// parameters (system_param.hpp), or `World&` alone for exclusive access. A
// run condition is a system returning bool.
//
// One run: validate the parameters (skip, logged once, when they fail), take
// the world's next change tick as this run's tick, call the function with
// reads and writes stamped with it, and keep the tick as the last run. The
// schedule applies the system's commands right after.

#include <render_platform/app/errors.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/tick.hpp>
#include <render_platform/app/world.hpp>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace render_platform::app {

class System {
public:
    explicit System(std::string name) { meta_.name = std::move(name); }
    virtual ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    const std::string& name() const noexcept { return meta_.name; }
    Tick last_run() const noexcept { return meta_.last_run; }

    /// Runs once; the function's result (true for functions returning
    /// nothing), or nothing when the parameters failed validation.
    virtual std::optional<bool> run(World& world) = 0;
    /// Applies what the last run deferred (its commands).
    virtual void apply_deferred(World& world) = 0;

    void check_ticks(Tick now) noexcept { meta_.last_run.check_tick(now); }

protected:
    /// Before the first run: everything already in the world counts as new.
    void initialize_ticks(World& world) {
        if (initialized_) return;
        meta_.last_run = world.change_tick().minus(Tick::kMaxChangeAge);
        initialized_ = true;
    }

    /// Logs a failed validation the first time only.
    void report_invalid(const ParamError& error);

    /// Stamps the run and keeps its tick as the last run, also on unwinding.
    class RunTicks {
    public:
        RunTicks(World& world, SystemMeta& meta)
            : meta_(meta), ticks_{meta.last_run, world.increment_change_tick()}, scope_(world, ticks_) {}
        ~RunTicks() { meta_.last_run = ticks_.this_run; }
        SystemTicks ticks() const noexcept { return ticks_; }

    private:
        SystemMeta& meta_;
        SystemTicks ticks_;
        World::RunningScope scope_;
    };

    SystemMeta meta_;
    bool initialized_ = false;
};

using BoxedSystem = std::unique_ptr<System>;

namespace system_detail {

template <class... Ts>
struct TypeList {};

template <class F>
struct Signature : Signature<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Args = TypeList<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (*)(A...)> {};

template <class R>
constexpr bool is_system_result = std::is_void_v<R> || std::is_same_v<R, bool>;

template <class R, class F, class... Ps>
class FunctionSystem final : public System {
public:
    FunctionSystem(std::string name, F body) : System(std::move(name)), body_(std::move(body)) {}

    std::optional<bool> run(World& world) override {
        initialize_ticks(world);
        if (!states_) states_.emplace(world, meta_);
        if (std::optional<ParamError> error = states_->validate(world)) {
            report_invalid(*error);
            return std::nullopt;
        }
        const RunTicks run(world, meta_);
        if constexpr (std::is_void_v<R>) {
            states_->call(body_, world, run.ticks());
            return true;
        } else {
            return static_cast<bool>(states_->call(body_, world, run.ticks()));
        }
    }

    void apply_deferred(World& world) override {
        if (states_) states_->apply(world);
    }

private:
    F body_;
    std::optional<ParamStates<Ps...>> states_;
};

template <class R, class F>
class ExclusiveSystem final : public System {
public:
    ExclusiveSystem(std::string name, F body) : System(std::move(name)), body_(std::move(body)) {}

    std::optional<bool> run(World& world) override {
        initialize_ticks(world);
        const RunTicks run(world, meta_);
        if constexpr (std::is_void_v<R>) {
            body_(world);
            return true;
        } else {
            return static_cast<bool>(body_(world));
        }
    }

    void apply_deferred(World&) override {}

private:
    F body_;
};

template <class R, class F, class... A>
BoxedSystem make_system(std::string name, F body, TypeList<A...>) {
    static_assert(is_system_result<R>, "a system returns nothing, a run condition returns bool");
    if constexpr (sizeof...(A) == 1 && (std::is_same_v<A, World&> && ...)) {
        return std::make_unique<ExclusiveSystem<R, F>>(std::move(name), std::move(body));
    } else {
        static_assert(((!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>) && ...),
                      "system parameters are taken by value (World& only alone)");
        return std::make_unique<FunctionSystem<R, F, std::remove_cvref_t<A>...>>(std::move(name), std::move(body));
    }
}

}  // namespace system_detail

/// Boxes `body` as a system named `name` (its full path, by convention).
template <class F>
BoxedSystem into_system(std::string name, F body) {
    using Sig = system_detail::Signature<F>;
    return system_detail::make_system<typename Sig::Result>(std::move(name), std::move(body), typename Sig::Args{});
}

}  // namespace render_platform::app
