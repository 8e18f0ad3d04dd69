#pragma once

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/plugin.hpp"

#include <atomic>
#include <compare>
#include <cstdint>
#include <utility>

namespace rararerud_core::model {

/// Source of model identities: starts at 1, never reset, so identities are
/// unique in the process, increase in drawing order and are never 0.
extern std::atomic<std::uint64_t> NEXT_MODEL_UID;

/// The identity of a model (a model component). Renewed by every
/// `add_module` and by `clone`; step scratch prepares itself again when it
/// meets a model of another identity.
struct ModelUid {
    std::uint64_t value = 0;

    /// A new identity from `NEXT_MODEL_UID`.
    static ModelUid draw() noexcept;

    friend bool operator==(const ModelUid&, const ModelUid&) = default;
    friend auto operator<=>(const ModelUid&, const ModelUid&) = default;
};

/// A module type whose values can be invalid offers `check_module(const T&)`,
/// found by argument-dependent lookup, which throws on such a value;
/// `add_module` calls it before anything changes.
template <class T>
concept CheckedModule = requires(const T& module) { check_module(module); };

/// The compiled simulation model: one component (a `plugin::Module`) per
/// type, found through `components()`. Built once, then shared read-only by
/// every world simulated with it. Not copyable: `clone` makes a copy with a
/// new identity.
class Model {
public:
    /// An empty model, without even a `ModelUid`; the compiler starts from
    /// `make_default` instead.
    Model() = default;
    Model(Model&&) noexcept = default;
    Model& operator=(Model&&) noexcept = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    /// The model the compiler starts from: its `ModelUid`, then the plug-in
    /// sets with the core's built-in plug-ins and the report switch (see
    /// `install_builtin_plugins`), five components in all. Draws six
    /// identities and holds the last.
    static Model make_default();

    /// Adds a component of a type not yet present ("data already exists {}"
    /// otherwise, the model unchanged) and renews the identity if the model
    /// has one. A value its type's `check_module` refuses is not added.
    template <class T>
    T& add_module(T module) {
        if constexpr (CheckedModule<T>) check_module(std::as_const(module));
        components_.insert(std::move(module));
        if (ModelUid* uid = components_.find_mut<ModelUid>()) *uid = ModelUid::draw();
        return components_.get_mut<T>();
    }

    /// A deep copy with a new identity; this model keeps its own.
    Model clone() const;

    const anyset::AnySet<plugin::Module>& components() const noexcept { return components_; }

    /// For lookups and in-place edits of present components (these keep the
    /// identity); components are added with `add_module`.
    anyset::AnySet<plugin::Module>& components_mut() noexcept { return components_; }

private:
    explicit Model(anyset::AnySet<plugin::Module> components) : components_(std::move(components)) {}

    anyset::AnySet<plugin::Module> components_;
};

}  // namespace rararerud_core::model
