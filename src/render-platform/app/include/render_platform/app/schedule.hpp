#pragma once

// Schedules: ordered lists of systems run one at a time.
//
// Systems are ordered by `before` and `after` constraints naming a label: a
// system's own name, or a system set (`in_set`). `chain(a, b, c)` orders its
// members in sequence. Sets carry constraints and run conditions of their own
// and may lie in other sets. The order is a topological sort with ties broken
// by insertion order, so the same additions always give the same order; a
// label that no system carries constrains nothing. A cycle is a
// `ScheduleBuildError` naming the systems on it, raised when the schedule is
// built (before its first run).
//
// Each system runs only when its run conditions and those of all its sets
// hold; a set's conditions are evaluated once per schedule run, at its first
// member. After each system, its commands and the world's own queue are
// applied.

#include <render_platform/app/system.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/type_key.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace render_platform::app {

/// A schedule label: an empty type, compared by type, shown by its short
/// name ("Update").
class ScheduleLabel {
public:
    /// The label of the empty type L.
    template <class L>
        requires(std::is_empty_v<L> && !std::is_same_v<L, ScheduleLabel>)
    ScheduleLabel(L) : key_(vorrik_utils::type_key<L>()) {}

    /// The label of the empty type L.
    template <class L>
    static ScheduleLabel of() {
        return ScheduleLabel(L{});
    }

    /// A number no other label type carries.
    std::size_t index() const noexcept { return key_.index; }
    /// The type's name after its namespaces.
    std::string_view name() const noexcept {
        const std::size_t colon = key_.name.rfind("::");
        return colon == std::string_view::npos ? key_.name : key_.name.substr(colon + 2);
    }

    friend bool operator==(const ScheduleLabel& a, const ScheduleLabel& b) noexcept { return a.key_ == b.key_; }

private:
    vorrik_utils::TypeKey key_;
};

/// A system set or system name that ordering constraints refer to.
class Label {
public:
    /// The label `name`.
    Label(std::string name) : name_(std::move(name)) {}
    /// The label `name`.
    Label(const char* name) : name_(name) {}
    /// The label `name`.
    Label(std::string_view name) : name_(name) {}

    /// The set named by the type T ("ns::MySet").
    template <class T>
    static Label of() {
        return Label(std::string(vorrik_utils::type_name<T>()));
    }

    /// The set's or the system's name.
    const std::string& name() const noexcept { return name_; }
    friend bool operator==(const Label&, const Label&) = default;

private:
    std::string name_;
};

/// A cycle in the ordering constraints, or a set that contains itself.
class ScheduleBuildError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// One or more systems with their constraints, ready to be added.
class SystemConfigs {
public:
    /// One system with its constraints and run conditions.
    struct Node {
        /// The system run.
        BoxedSystem system;
        /// Labels this system runs before.
        std::vector<Label> before;
        /// Labels this system runs after.
        std::vector<Label> after;
        /// The sets the system lies in.
        std::vector<Label> sets;
        /// All must hold for the system to run.
        std::vector<BoxedSystem> conditions;
    };

    /// One system without constraints.
    explicit SystemConfigs(BoxedSystem system);

    /// Runs before every system carrying `label`.
    SystemConfigs&& before(Label label) &&;
    /// Runs after every system carrying `label`.
    SystemConfigs&& after(Label label) &&;
    /// Makes every system here a member of `set`.
    SystemConfigs&& in_set(Label set) &&;
    /// Adds a run condition (a function returning bool, with read parameters)
    /// to every system here.
    template <class F>
    SystemConfigs&& run_if(F condition) && {
        for (Node& node : nodes_) node.conditions.push_back(into_system("run_if", condition));
        return std::move(*this);
    }

    /// These configs in sequence: every system of one before every system of
    /// the next.
    template <class... Cs>
    friend SystemConfigs chain(SystemConfigs first, Cs... rest);
    /// These configs together, unordered among themselves.
    template <class... Cs>
    friend SystemConfigs group(SystemConfigs first, Cs... rest);

    /// The systems with their constraints, in insertion order.
    std::vector<Node>& nodes() noexcept { return nodes_; }
    /// Pairs (earlier, later) of node positions from chains.
    const std::vector<std::pair<std::size_t, std::size_t>>& chained() const noexcept { return chained_; }

private:
    SystemConfigs() = default;
    void append(SystemConfigs other, bool chain_after);

    std::vector<Node> nodes_;
    std::vector<std::pair<std::size_t, std::size_t>> chained_;
    // The nodes added last, for the next link of a chain.
    std::size_t last_group_begin_ = 0;
};

/// A system named `name` running `body`.
template <class F>
SystemConfigs system(std::string name, F body) {
    return SystemConfigs(into_system(std::move(name), std::move(body)));
}

/// See `SystemConfigs`: every system of one config before every system of the next.
template <class... Cs>
SystemConfigs chain(SystemConfigs first, Cs... rest) {
    SystemConfigs out;
    out.append(std::move(first), false);
    (out.append(std::move(rest), true), ...);
    return out;
}

/// See `SystemConfigs`: the configs' systems together, unordered among themselves.
template <class... Cs>
SystemConfigs group(SystemConfigs first, Cs... rest) {
    SystemConfigs out;
    out.append(std::move(first), false);
    (out.append(std::move(rest), false), ...);
    return out;
}

/// The constraints and run conditions of one system set.
class SetConfig {
public:
    /// The configuration of `set`, without constraints yet.
    explicit SetConfig(Label set) : set_(std::move(set)) {}

    /// Runs the set's members before every system carrying `label`.
    SetConfig&& before(Label label) && {
        before_.push_back(std::move(label));
        return std::move(*this);
    }
    /// Runs the set's members after every system carrying `label`.
    SetConfig&& after(Label label) && {
        after_.push_back(std::move(label));
        return std::move(*this);
    }
    /// Makes this set part of `parent`: its members are the parent's members.
    SetConfig&& in_set(Label parent) && {
        parents_.push_back(std::move(parent));
        return std::move(*this);
    }
    /// Adds a run condition that every member's run needs, evaluated once per schedule run.
    template <class F>
    SetConfig&& run_if(F condition) && {
        conditions_.push_back(into_system("run_if", condition));
        return std::move(*this);
    }

private:
    friend class Schedule;
    Label set_;
    std::vector<Label> before_;
    std::vector<Label> after_;
    std::vector<Label> parents_;
    std::vector<BoxedSystem> conditions_;
};

/// The configuration of the set `label`, for `Schedule::configure_set`.
inline SetConfig set(Label label) { return SetConfig(std::move(label)); }

/// The systems of one label, in their built order.
class Schedule {
public:
    /// An empty schedule.
    explicit Schedule(ScheduleLabel label) : label_(label) {}

    /// Which schedule this is.
    const ScheduleLabel& label() const noexcept { return label_; }

    /// Adds systems; the order is built again before the next run.
    void add_systems(SystemConfigs configs);
    /// Adds constraints or run conditions to a set.
    void configure_set(SetConfig config);

    /// Builds the run order if systems or sets changed since the last
    /// build; throws `ScheduleBuildError`.
    void initialize();

    /// Runs every system in order (building first when needed). A
    /// `vorrik_utils::Error` or `Panic` escaping a system is logged with the
    /// system's name and stops only that system; anything else ends the
    /// application as a `SystemPanic`.
    void run(World& world);

    /// The system names in run order (building first when needed).
    std::vector<std::string> system_names();
    /// How many systems were added.
    std::size_t system_count() const noexcept { return systems_.size(); }

    /// Clamps the last-run ticks of its systems and run conditions that lie too far behind `now`.
    void check_ticks(Tick now) noexcept;

private:
    struct Entry {
        SystemConfigs::Node node;
        std::vector<std::size_t> set_ids;  // every set the system lies in, ancestors included
    };
    struct SetEntry {
        std::string name;
        std::vector<Label> before;
        std::vector<Label> after;
        std::vector<Label> parents;
        std::vector<BoxedSystem> conditions;
    };

    std::size_t set_id(const std::string& name);
    void build();
    bool conditions_hold(World& world, Entry& entry);

    ScheduleLabel label_;
    std::vector<Entry> systems_;
    std::vector<std::pair<std::size_t, std::size_t>> chained_;
    std::vector<SetEntry> sets_;
    std::map<std::string, std::size_t, std::less<>> set_ids_;
    std::vector<std::size_t> order_;
    // Per schedule run: 0 unknown, 1 holds, 2 fails.
    std::vector<std::uint8_t> set_verdicts_;
    bool dirty_ = true;
};

/// Every schedule of a world, by label.
class Schedules {
public:
    /// The schedule of `label`, made empty when there is none.
    Schedule& entry(const ScheduleLabel& label);
    /// Whether `label` has a schedule (also while it is taken out).
    bool contains(const ScheduleLabel& label) const noexcept;

    /// Moves a schedule out while it runs (so its systems may reach the
    /// world's schedules) and back afterwards.
    std::unique_ptr<Schedule> take(const ScheduleLabel& label);
    /// Puts a taken schedule back.
    void put_back(std::unique_ptr<Schedule> schedule);

    /// Calls `visit` on each schedule present.
    template <class F>
    void for_each(F&& visit) {
        for (auto& slot : slots_) {
            if (slot) visit(*slot);
        }
    }

private:
    std::vector<std::unique_ptr<Schedule>> slots_;
    std::vector<bool> known_;
};

}  // namespace render_platform::app
