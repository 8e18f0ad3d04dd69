#pragma once

// Model components holding the boxed plug-ins of one trait in the order they
// were added, which is the order every stage runs them.

#include "rararerud_core/anyset.hpp"

#include "vorrik_utils/type_key.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rararerud_core::pipeline::plugin_set {

/// Implements the identity and boxed copy of plug-in trait P for the
/// concrete plug-in D: `class D final : public Plugin<D, P> { ... }`.
template <class D, class P>
class Plugin : public P {
public:
    vorrik_utils::TypeKey type_key() const noexcept override { return vorrik_utils::type_key<D>(); }
    std::unique_ptr<P> clone_box() const override { return std::make_unique<D>(static_cast<const D&>(*this)); }
};

/// The plug-ins of trait P (which derives from `anyset::AsAny` and offers
/// `clone_box`). Copying a set copies every plug-in through `clone_box`.
template <class P>
class GenericPluginSet {
public:
    GenericPluginSet() = default;
    GenericPluginSet(GenericPluginSet&&) noexcept = default;
    GenericPluginSet& operator=(GenericPluginSet&&) noexcept = default;
    ~GenericPluginSet() = default;

    GenericPluginSet(const GenericPluginSet& other) : type_index_(other.type_index_) {
        plugins_.reserve(other.plugins_.size());
        for (const auto& plugin : other.plugins_) plugins_.push_back(plugin->clone_box());
    }

    GenericPluginSet& operator=(const GenericPluginSet& other) {
        if (this != &other) *this = GenericPluginSet(other);
        return *this;
    }

    /// Appends a plug-in; the type index then points at it, also when an
    /// earlier plug-in of the same type stays in the list.
    template <class T>
    void add(T plugin) {
        add_boxed(std::make_unique<T>(std::move(plugin)));
    }

    void add_boxed(std::unique_ptr<P> plugin) {
        const std::size_t position = plugins_.size();
        const std::size_t key = plugin->type_key().index;
        plugins_.push_back(std::move(plugin));
        type_index_[key] = position;
    }

    /// The plug-ins in the order they were added.
    std::span<const std::unique_ptr<P>> plugins() const noexcept { return plugins_; }
    std::size_t size() const noexcept { return plugins_.size(); }

    /// Position of the plug-in of type T added last, if any.
    template <class T>
    std::optional<std::size_t> position_of() const {
        const auto it = type_index_.find(vorrik_utils::type_index<T>());
        if (it == type_index_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::vector<std::unique_ptr<P>> plugins_;
    std::unordered_map<std::size_t, std::size_t> type_index_;
};

}  // namespace rararerud_core::pipeline::plugin_set
