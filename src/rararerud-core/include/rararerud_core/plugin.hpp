#pragma once

// `Module`, the value kind of model components. A component type T may define
//     std::vector<std::unique_ptr<data::AnyData>> on_require_data_plugins() const;
// to list the per-world components every world of the model must hold; types
// without it require none.

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/data/any_data.hpp"

#include <concepts>
#include <memory>
#include <vector>

namespace rararerud_core::plugin {

/// Boxed world components that a module asks every world to hold.
using DataPlugins = std::vector<std::unique_ptr<data::AnyData>>;

template <class T>
concept RequiresDataPlugins = requires(const T& module) {
    { module.on_require_data_plugins() } -> std::same_as<DataPlugins>;
};

class Module : public anyset::ValueKind<Module> {
public:
    /// The per-world components every world simulated with the model must
    /// hold, made fresh on each call.
    virtual DataPlugins on_require_data_plugins() const = 0;
};

}  // namespace rararerud_core::plugin

namespace rararerud_core::anyset {

template <class T>
class KindHooks<T, plugin::Module> : public plugin::Module {
public:
    plugin::DataPlugins on_require_data_plugins() const override {
        if constexpr (plugin::RequiresDataPlugins<T>) {
            return static_cast<const Boxed<T, plugin::Module>&>(*this).value.on_require_data_plugins();
        } else {
            return {};
        }
    }
};

}  // namespace rararerud_core::anyset
