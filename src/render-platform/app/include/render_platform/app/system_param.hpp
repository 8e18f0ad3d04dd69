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

template <class T>
class Res : public Ref<T> {
public:
    using Ref<T>::Ref;
};

template <class T>
class ResMut : public Mut<T> {
public:
    using Mut<T>::Mut;
};

template <class T>
class Local {
public:
    explicit Local(T& value) : value_(&value) {}
    T& operator*() const noexcept { return *value_; }
    T* operator->() const noexcept { return value_; }

private:
    T* value_;
};

/// What a system keeps about itself.
struct SystemMeta {
    std::string name;
    Tick last_run;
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
    std::string (*describe)();
};

namespace param_detail {

template <class T>
std::optional<ParamError> require_resource(const World& world) {
    if (world.contains_resource<T>()) return std::nullopt;
    return ParamError{&missing_resource_text<T>};
}

}  // namespace param_detail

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

template <class... Terms>
struct SystemParam<Query<Terms...>> {
    using State = param_detail::NoState;
    static State init(World&, SystemMeta&) { return {}; }
    static std::optional<ParamError> validate(State&, World&) { return std::nullopt; }
    static Query<Terms...> fetch(State&, World& world, SystemTicks ticks) { return Query<Terms...>(world, ticks); }
    static void apply(State&, World&) {}
};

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
