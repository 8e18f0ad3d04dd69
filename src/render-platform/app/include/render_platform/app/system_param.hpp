#pragma once

// System parameters: what a system function asks for, by its parameter types.
//
//   Res<T>, ResMut<T>            a resource (the system is skipped without it)
//   std::optional<Res<T>> ...    a resource that may be absent
//   Query<Terms...>              see query.hpp
//   Commands                     the system's own command queue
//   EventReader<E>, EventWriter<E>  buffered events (need `Events<E>`)
//   Local<T>                     a value kept by the system between runs
//
// Before a system runs its parameters are validated; a failing validation
// skips the run and is logged once per system.

#include <render_platform/app/change.hpp>
#include <render_platform/app/command_queue.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/resource.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/type_key.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace render_platform::app {

/// A system parameter: read access to the resource T; the system is skipped without it.
template <class T>
class Res : public Ref<T> {
public:
    /// Built by the parameter's fetch, like `Ref<T>`.
    using Ref<T>::Ref;
};

/// A system parameter: write access to the resource T (writes mark it changed); the system is skipped without it.
template <class T>
class ResMut : public Mut<T> {
public:
    /// Built by the parameter's fetch, like `Mut<T>`.
    using Mut<T>::Mut;
};

/// A system parameter: a T of the system's own, value-initialised with the system and kept between runs.
template <class T>
class Local {
public:
    /// Refers to the system's kept value.
    explicit Local(T& value) : value_(&value) {}
    /// The kept value.
    T& operator*() const noexcept { return *value_; }
    /// The kept value.
    T* operator->() const noexcept { return value_; }

private:
    T* value_;
};

/// What a system keeps about itself.
struct SystemMeta {
    /// The system's name, in logs and in the skipped-run message.
    std::string name;
    /// When the system last ran; `Added` and `Changed` compare against it.
    Tick last_run;
    /// Whether a failed validation was logged already (it is logged once).
    bool reported_invalid = false;
};

/// The parameter traits; a type without a specialisation is no parameter.
template <class P>
struct SystemParam;

namespace param_detail {

struct NoState {};

template <class T>
std::string missing_resource_text() {
    return std::string(MissingResource(vorrik_utils::type_name<T>()).what());
}

}  // namespace param_detail

/// A parameter that failed validation. Its text is made only when it is
/// reported, so a system skipped every frame allocates nothing.
struct ParamError {
    /// Makes the text of the failure when it is reported.
    std::string (*describe)();
};

namespace param_detail {

template <class T>
std::optional<ParamError> require_resource(const World& world) {
    if (world.contains_resource<T>()) return std::nullopt;
    return ParamError{&missing_resource_text<T>};
}

}  // namespace param_detail

/// Fetches `Res<T>`: validated by the resource being there.
template <class T>
struct SystemParam<Res<T>> {
    using State = param_detail::NoState;
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World& world) { return param_detail::require_resource<T>(world); }
    static Res<T> fetch(State&, World& world, SystemTicks ticks) {
        ResourceCell<T>* cell = world.resource_cell<T>();
        return Res<T>(&cell->value, &cell->ticks, ticks);
    }
    static void apply(State&, World&) {}
};

/// Fetches `ResMut<T>`: validated by the resource being there.
template <class T>
struct SystemParam<ResMut<T>> {
    using State = param_detail::NoState;
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World& world) { return param_detail::require_resource<T>(world); }
    static ResMut<T> fetch(State&, World& world, SystemTicks ticks) {
        ResourceCell<T>* cell = world.resource_cell<T>();
        return ResMut<T>(&cell->value, &cell->ticks, ticks);
    }
    static void apply(State&, World&) {}
};

/// Fetches an optional parameter: never fails; empty where `R` would fail validation.
template <class R>
struct SystemParam<std::optional<R>> {
    using Inner = SystemParam<R>;
    using State = typename Inner::State;
    static State init(World& world, SystemMeta& meta) { return Inner::init(world, meta); }
    static std::optional<ParamError> validate(State&, World&) { return std::nullopt; }
    static std::optional<R> fetch(State& state, World& world, SystemTicks ticks) {
        if (Inner::validate(state, world)) return std::nullopt;
        return Inner::fetch(state, world, ticks);
    }
    static void apply(State& state, World& world) { Inner::apply(state, world); }
};

/// Fetches a query over the system's ticks; never fails.
template <class... Terms>
struct SystemParam<Query<Terms...>> {
    using State = param_detail::NoState;
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World&) { return std::nullopt; }
    static Query<Terms...> fetch(State&, World& world, SystemTicks ticks) { return Query<Terms...>(world, ticks); }
    static void apply(State&, World&) {}
};

/// Fetches `Commands` onto the system's own queue, applied after the system ran.
template <>
struct SystemParam<Commands> {
    using State = CommandQueue;
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World&) { return std::nullopt; }
    static Commands fetch(State& queue, World& world, SystemTicks) { return Commands(queue, world); }
    static void apply(State& queue, World& world) {
        if (!queue.empty()) world.apply_commands(queue);
    }
};

/// Fetches `EventReader<E>`, with the system's own read cursor; needs `Events<E>`.
template <class E>
struct SystemParam<EventReader<E>> {
    struct State {
        std::uint64_t cursor = 0;
    };
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World& world) {
        return param_detail::require_resource<Events<E>>(world);
    }
    static EventReader<E> fetch(State& state, World& world, SystemTicks) {
        return EventReader<E>(world.resource_cell<Events<E>>()->value, state.cursor);
    }
    static void apply(State&, World&) {}
};

/// Fetches `EventWriter<E>`; needs `Events<E>`.
template <class E>
struct SystemParam<EventWriter<E>> {
    using State = param_detail::NoState;
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World& world) {
        return param_detail::require_resource<Events<E>>(world);
    }
    static EventWriter<E> fetch(State&, World& world, SystemTicks) {
        return EventWriter<E>(world.resource_cell<Events<E>>()->value);
    }
    static void apply(State&, World&) {}
};

/// Fetches `Local<T>`, the system's kept value; never fails.
template <class T>
struct SystemParam<Local<T>> {
    struct State {
        T value{};
    };
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World&) { return std::nullopt; }
    static Local<T> fetch(State& state, World&, SystemTicks) { return Local<T>(state.value); }
    static void apply(State&, World&) {}
};

/// The parameter states of one system.
template <class... Ps>
class ParamStates {
public:
    /// Each parameter's state made for the system `meta` describes.
    ParamStates([[maybe_unused]] World& world, [[maybe_unused]] SystemMeta& meta) : states_(SystemParam<Ps>::init(world, meta)...) {}

    /// The first failing validation, or nothing.
    std::optional<ParamError> validate(World& world) {
        return validate_from<0>(world);
    }

    /// Calls `body(prefix..., params...)`.
    template <class F, class... Prefix>
    decltype(auto) call(F& body, World& world, SystemTicks ticks, Prefix&&... prefix) {
        return call_with(body, world, ticks, std::index_sequence_for<Ps...>{}, std::forward<Prefix>(prefix)...);
    }

    /// Applies what the parameters deferred (queued commands).
    void apply(World& world) { apply_all(world, std::index_sequence_for<Ps...>{}); }

private:
    template <std::size_t I>
    std::optional<ParamError> validate_from(World& world) {
        if constexpr (I == sizeof...(Ps)) {
            return std::nullopt;
        } else {
            using P = std::tuple_element_t<I, std::tuple<Ps...>>;
            if (std::optional<ParamError> error = SystemParam<P>::validate(std::get<I>(states_), world)) return error;
            return validate_from<I + 1>(world);
        }
    }

    template <class F, std::size_t... Is, class... Prefix>
    decltype(auto) call_with(F& body, [[maybe_unused]] World& world, [[maybe_unused]] SystemTicks ticks, std::index_sequence<Is...>, Prefix&&... prefix) {
        return body(std::forward<Prefix>(prefix)..., SystemParam<Ps>::fetch(std::get<Is>(states_), world, ticks)...);
    }

    template <std::size_t... Is>
    void apply_all([[maybe_unused]] World& world, std::index_sequence<Is...>) {
        (SystemParam<Ps>::apply(std::get<Is>(states_), world), ...);
    }

    std::tuple<typename SystemParam<Ps>::State...> states_;
};

}  // namespace render_platform::app
