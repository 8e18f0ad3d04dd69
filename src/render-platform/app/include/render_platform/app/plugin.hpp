#pragma once

// Plug-ins: units that configure an application. `build` runs when the
// plug-in is added; `finish` and then `cleanup` run for every plug-in, in the
// order they were added, before the application's first frame. A plug-in is
// unique by type unless it says otherwise: adding a second one is a
// `DuplicatePluginError`.
//
// A plug-in group is an ordered list of plug-ins that can be rearranged
// before it is added: members inserted before or after another, replaced by a
// configured copy (`set`) or disabled. Naming a member that the group does
// not hold is a programming error (`vorrik_utils::Panic`).

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/type_key.hpp>

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace render_platform::app {

class App;

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual void build(App& app) = 0;
    virtual void finish(App&) {}
    virtual void cleanup(App&) {}
    /// Whether a second plug-in of the same type is refused.
    virtual bool is_unique() const { return true; }
};

/// A unique plug-in was added twice.
class DuplicatePluginError : public vorrik_utils::Error {
public:
    explicit DuplicatePluginError(std::string_view type_name)
        : vorrik_utils::Error("plugin was already added to the application: " + std::string(type_name)) {}
};

/// A plug-in with the type it was added as.
struct PluginEntry {
    vorrik_utils::TypeKey key;
    std::unique_ptr<Plugin> plugin;

    template <class P>
    static PluginEntry of(P plugin) {
        static_assert(std::derived_from<P, Plugin>);
        return PluginEntry{vorrik_utils::type_key<P>(), std::make_unique<P>(std::move(plugin))};
    }
};

class PluginGroupBuilder;

class PluginGroup {
public:
    virtual ~PluginGroup() = default;
    virtual PluginGroupBuilder build() = 0;
    /// The group's name in messages; its type's full name by default.
    virtual std::string name() const = 0;
};

/// Gives a group its type's full name.
template <class Self>
class NamedPluginGroup : public PluginGroup {
public:
    std::string name() const override { return std::string(vorrik_utils::type_name<Self>()); }
};

class PluginGroupBuilder {
public:
    explicit PluginGroupBuilder(std::string group_name) : group_name_(std::move(group_name)) {}

    /// Appends `plugin`; one of the same type already here is replaced and
    /// moves to the end.
    template <class P>
    PluginGroupBuilder& add(P plugin) {
        erase(vorrik_utils::type_index<P>());
        entries_.push_back(Member{PluginEntry::of(std::move(plugin)), true});
        return *this;
    }

    /// Appends every member of `group`.
    template <class G>
    PluginGroupBuilder& add_group(G group) {
        static_assert(std::derived_from<G, PluginGroup>);
        PluginGroupBuilder inner = group.build();
        for (Member& member : inner.entries_) {
            erase(member.entry.key.index);
            entries_.push_back(std::move(member));
        }
        return *this;
    }

    template <class Target, class P>
    PluginGroupBuilder& add_before(P plugin) {
        const std::size_t at = position<Target>();
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Member{PluginEntry::of(std::move(plugin)), true});
        return *this;
    }

    template <class Target, class P>
    PluginGroupBuilder& add_after(P plugin) {
        const std::size_t at = position<Target>();
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at + 1), Member{PluginEntry::of(std::move(plugin)), true});
        return *this;
    }

    /// Replaces the member of type P with `plugin`, in place.
    template <class P>
    PluginGroupBuilder& set(P plugin) {
        entries_[position<P>()].entry = PluginEntry::of(std::move(plugin));
        return *this;
    }

    template <class P>
    PluginGroupBuilder& disable() {
        entries_[position<P>()].enabled = false;
        return *this;
    }

    template <class P>
    PluginGroupBuilder& enable() {
        entries_[position<P>()].enabled = true;
        return *this;
    }

    template <class P>
    bool contains() const noexcept {
        for (const Member& member : entries_) {
            if (member.entry.key.index == vorrik_utils::type_index<P>()) return true;
        }
        return false;
    }

    /// The number of members, enabled or not.
    std::size_t size() const noexcept { return entries_.size(); }

    template <class P>
    bool enabled() const {
        return entries_[position<P>()].enabled;
    }

    /// Adds the enabled members to `app`, in order.
    void finish(App& app);

private:
    struct Member {
        PluginEntry entry;
        bool enabled;
    };

    template <class P>
    std::size_t position() const {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].entry.key.index == vorrik_utils::type_index<P>()) return i;
        }
        vorrik_utils::panic("plugin {} does not exist in group {}", vorrik_utils::type_name<P>(), group_name_);
    }

    void erase(std::size_t type_index);

    std::string group_name_;
    std::vector<Member> entries_;
};

}  // namespace render_platform::app
