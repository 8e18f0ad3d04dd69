#pragma once

// The client's ordered list of systems, which turn changed client state
// into sync commands at every sync, in registration order.

#include <vorrik_render/framework/state.hpp>

#include <vorrik_utils/type_key.hpp>

#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorrik_render::command {
class SyncCommand;
}

namespace vorrik_render::framework::system {

/// Registering a second system of one type.
struct SystemRegistryError {
    enum class Kind { DuplicateSystemType };
    Kind kind = Kind::DuplicateSystemType;
    std::string_view type_name;
};

class ClientSystem {
public:
    virtual ~ClientSystem() = default;
    /// Appends this system's commands of the current sync to `out`.
    virtual void flush(state::ClientStateRegistry& states,
                       std::vector<std::unique_ptr<command::SyncCommand>>& out) const = 0;
};

class ClientSystemRegistry {
public:
    template <class S>
    std::optional<SystemRegistryError> register_system(S system) {
        if (!index_.empty() && index_.contains(vorrik_utils::type_index<S>())) {
            return SystemRegistryError{SystemRegistryError::Kind::DuplicateSystemType, vorrik_utils::type_name<S>()};
        }
        index_.emplace(vorrik_utils::type_index<S>(), entries_.size());
        entries_.push_back(std::make_unique<S>(std::move(system)));
        return std::nullopt;
    }

    /// Runs every system's flush in registration order.
    void flush(state::ClientStateRegistry& states, std::vector<std::unique_ptr<command::SyncCommand>>& out) const {
        for (const std::unique_ptr<ClientSystem>& system : entries_) system->flush(states, out);
    }

    std::size_t size() const noexcept { return entries_.size(); }

private:
    std::vector<std::unique_ptr<ClientSystem>> entries_;
    std::unordered_map<std::size_t, std::size_t> index_;
};

}  // namespace vorrik_render::framework::system

template <>
struct fmt::formatter<vorrik_render::framework::system::SystemRegistryError> : fmt::formatter<std::string_view> {
    auto format(const vorrik_render::framework::system::SystemRegistryError& error, fmt::format_context& ctx) const {
        return fmt::format_to(ctx.out(), "DuplicateSystemType {{ type_name: \"{}\" }}", error.type_name);
    }
};
