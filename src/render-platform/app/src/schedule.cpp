/*
 * Collects systems and sets, sorts the systems into one order and runs them one at a time. Adding
 * or configuring marks the schedule dirty; the next run() or system_names() then goes through
 * build(), which turns labels, set membership and chained pairs into edges between system indices.
 * run() walks the resulting order, checking conditions before each system and applying its
 * deferred work afterwards. Schedules keeps one Schedule per label index; take() lifts one out and
 * put_back() returns it.
 */
#include <render_platform/app/schedule.hpp>

#include <render_platform/app/errors.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/progress_beat.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <queue>

namespace render_platform::app {

SystemConfigs::SystemConfigs(BoxedSystem system) {
    nodes_.push_back(Node{std::move(system), {}, {}, {}, {}});
}

SystemConfigs&& SystemConfigs::before(Label label) && {
    for (Node& node : nodes_) node.before.push_back(label);
    return std::move(*this);
}

SystemConfigs&& SystemConfigs::after(Label label) && {
    for (Node& node : nodes_) node.after.push_back(label);
    return std::move(*this);
}

SystemConfigs&& SystemConfigs::in_set(Label set) && {
    for (Node& node : nodes_) node.sets.push_back(set);
    return std::move(*this);
}

void SystemConfigs::append(SystemConfigs other, bool chain_after) {
    const std::size_t begin = nodes_.size();
    for (Node& node : other.nodes_) nodes_.push_back(std::move(node));
    // Chained pairs are node indices, so those from other shift by the old size: with 3 nodes
    // here, its pair (0, 1) becomes (3, 4).
    for (const auto& [earlier, later] : other.chained_) chained_.emplace_back(begin + earlier, begin + later);
    if (chain_after) {
        // Links every node of the group appended last with every new node: a group of 2 followed
        // by one of 3 gives 6 pairs.
        for (std::size_t earlier = last_group_begin_; earlier < begin; ++earlier) {
            for (std::size_t later = begin; later < nodes_.size(); ++later) chained_.emplace_back(earlier, later);
        }
    }
    last_group_begin_ = begin;
}

std::size_t Schedule::set_id(const std::string& name) {
    const auto found = set_ids_.find(name);
    if (found != set_ids_.end()) return found->second;
    const std::size_t id = sets_.size();
    sets_.push_back(SetEntry{name, {}, {}, {}, {}});
    set_ids_.emplace(name, id);
    return id;
}

void Schedule::add_systems(SystemConfigs configs) {
    const std::size_t begin = systems_.size();
    for (SystemConfigs::Node& node : configs.nodes()) {
        // Registered now because build() looks sets up with at(), which throws for an unknown
        // name. Labels in before and after are not registered; one that matches nothing simply
        // adds no edge.
        for (const Label& set : node.sets) set_id(set.name());
        systems_.push_back(Entry{std::move(node), {}});
    }
    for (const auto& [earlier, later] : configs.chained()) chained_.emplace_back(begin + earlier, begin + later);
    dirty_ = true;
}

void Schedule::configure_set(SetConfig config) {
    // Parents are registered before the reference below is taken, since set_id() can append to
    // sets_ and growth could invalidate that reference.
    for (const Label& parent : config.parents_) set_id(parent.name());
    SetEntry& entry = sets_[set_id(config.set_.name())];
    for (Label& label : config.before_) entry.before.push_back(std::move(label));
    for (Label& label : config.after_) entry.after.push_back(std::move(label));
    for (Label& parent : config.parents_) entry.parents.push_back(std::move(parent));
    for (BoxedSystem& condition : config.conditions_) entry.conditions.push_back(std::move(condition));
    dirty_ = true;
}

void Schedule::initialize() {
    if (dirty_) build();
}

void Schedule::build() {
    const std::size_t set_count = sets_.size();

    // Ancestors of every set, refusing a set that lies inside itself.
    std::vector<std::vector<std::size_t>> ancestors(set_count);
    std::vector<std::uint8_t> state(set_count, 0);  // 0 new, 1 on the path, 2 done
    // Finishes a parent before copying its ancestors, so for A inside B inside C the list of A
    // holds both B and C. Meeting state 1 means the walk has returned to a set still on its own
    // path.
    std::function<void(std::size_t)> visit = [&](std::size_t id) {
        if (state[id] == 2) return;
        if (state[id] == 1) {
            throw ScheduleBuildError(fmt::format("schedule {}: system set {} contains itself", label_.name(), sets_[id].name));
        }
        state[id] = 1;
        for (const Label& parent : sets_[id].parents) {
            const std::size_t parent_id = set_ids_.at(parent.name());
            visit(parent_id);
            ancestors[id].push_back(parent_id);
            ancestors[id].insert(ancestors[id].end(), ancestors[parent_id].begin(), ancestors[parent_id].end());
        }
        std::sort(ancestors[id].begin(), ancestors[id].end());
        ancestors[id].erase(std::unique(ancestors[id].begin(), ancestors[id].end()), ancestors[id].end());
        state[id] = 2;
    };
    for (std::size_t id = 0; id < set_count; ++id) visit(id);

    const std::size_t count = systems_.size();
    std::vector<std::vector<std::size_t>> set_members(set_count);
    std::map<std::string, std::vector<std::size_t>, std::less<>> named;
    for (std::size_t s = 0; s < count; ++s) {
        Entry& entry = systems_[s];
        entry.set_ids.clear();
        for (const Label& set : entry.node.sets) {
            const std::size_t id = set_ids_.at(set.name());
            entry.set_ids.push_back(id);
            entry.set_ids.insert(entry.set_ids.end(), ancestors[id].begin(), ancestors[id].end());
        }
        std::sort(entry.set_ids.begin(), entry.set_ids.end());
        entry.set_ids.erase(std::unique(entry.set_ids.begin(), entry.set_ids.end()), entry.set_ids.end());
        // set_ids includes ancestors, so a system is also a member of the sets around its own, and
        // ordering or conditions on an outer set reach it.
        for (const std::size_t id : entry.set_ids) set_members[id].push_back(s);
        named[entry.node.system->name()].push_back(s);
    }

    // The systems a label stands for: those of that name and the members of
    // the set of that name.
    const auto members = [&](const Label& label) {
        std::vector<std::size_t> out;
        if (const auto found = named.find(label.name()); found != named.end()) out = found->second;
        if (const auto found = set_ids_.find(label.name()); found != set_ids_.end()) {
            out.insert(out.end(), set_members[found->second].begin(), set_members[found->second].end());
        }
        return out;
    };

    std::vector<std::vector<std::size_t>> successors(count);
    const auto edge = [&](std::size_t earlier, std::size_t later) {
        // A system belonging to the set it is ordered against would otherwise depend on itself and
        // be reported as a cycle.
        if (earlier != later) successors[earlier].push_back(later);
    };
    for (std::size_t s = 0; s < count; ++s) {
        for (const Label& label : systems_[s].node.before) {
            for (const std::size_t t : members(label)) edge(s, t);
        }
        for (const Label& label : systems_[s].node.after) {
            for (const std::size_t t : members(label)) edge(t, s);
        }
    }
    for (std::size_t id = 0; id < set_count; ++id) {
        for (const Label& label : sets_[id].before) {
            for (const std::size_t later : members(label)) {
                for (const std::size_t earlier : set_members[id]) edge(earlier, later);
            }
        }
        for (const Label& label : sets_[id].after) {
            for (const std::size_t earlier : members(label)) {
                for (const std::size_t later : set_members[id]) edge(earlier, later);
            }
        }
    }
    for (const auto& [earlier, later] : chained_) edge(earlier, later);

    // Kahn's sort, taking the earliest added ready system each time.
    std::vector<std::size_t> incoming(count, 0);
    for (std::size_t s = 0; s < count; ++s) {
        // Several labels can produce the same pair; duplicates go before counting, so incoming
        // holds the number of distinct predecessors.
        std::sort(successors[s].begin(), successors[s].end());
        successors[s].erase(std::unique(successors[s].begin(), successors[s].end()), successors[s].end());
        for (const std::size_t t : successors[s]) ++incoming[t];
    }
    // std::greater puts the smallest index on top. With systems 0, 1, 2 and one edge from 2 to 0,
    // the order is 1, 2, 0.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t s = 0; s < count; ++s) {
        if (incoming[s] == 0) ready.push(s);
    }
    std::vector<std::size_t> order;
    order.reserve(count);
    while (!ready.empty()) {
        const std::size_t s = ready.top();
        ready.pop();
        order.push_back(s);
        for (const std::size_t t : successors[s]) {
            if (--incoming[t] == 0) ready.push(t);
        }
    }

    if (order.size() != count) {
        // Walk backwards along unsorted predecessors from the earliest
        // unsorted system until a system repeats: that stretch is a cycle.
        std::vector<std::vector<std::size_t>> predecessors(count);
        for (std::size_t s = 0; s < count; ++s) {
            for (const std::size_t t : successors[s]) {
                // Sorted systems were already subtracted from incoming, so each unsorted system
                // keeps at least one unsorted predecessor and min_element below never gets an
                // empty range.
                if (incoming[t] > 0 && incoming[s] > 0) predecessors[t].push_back(s);
            }
        }
        std::size_t at = 0;
        while (incoming[at] == 0) ++at;
        std::vector<std::size_t> path;
        std::vector<std::size_t> seen_at(count, SIZE_MAX);
        while (seen_at[at] == SIZE_MAX) {
            seen_at[at] = path.size();
            path.push_back(at);
            at = *std::min_element(predecessors[at].begin(), predecessors[at].end());
        }
        // Cuts off the lead-in before the repeated system. For edges 1 to 2, 2 to 3 and 3 to 1 the
        // backward path is 1, 3, 2; reversing gives 2, 3, 1 and rotating the smallest to the front
        // gives 1, 2, 3.
        std::vector<std::size_t> cycle(path.begin() + static_cast<std::ptrdiff_t>(seen_at[at]), path.end());
        std::reverse(cycle.begin(), cycle.end());
        std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
        std::string names;
        for (const std::size_t s : cycle) names += fmt::format("{} -> ", systems_[s].node.system->name());
        names += systems_[cycle.front()].node.system->name();
        throw ScheduleBuildError(fmt::format("schedule {}: systems form a cycle: {}", label_.name(), names));
    }

    // Reached only when the sort succeeded. A throw above leaves dirty_ set, so the next
    // initialize() builds again.
    order_ = std::move(order);
    set_verdicts_.assign(set_count, 0);
    dirty_ = false;
}

namespace {

// A condition without a result counts as false, as does one whose failure stop_or_escalate() turns
// into text; a SystemPanic passes through to the caller.
bool condition_holds(World& world, System& condition) {
    try {
        return condition.run(world).value_or(false);
    } catch (...) {
        const std::string text = stop_or_escalate(condition.name());
        vorrik_log::error(kLogTarget, "{}: {}", condition.name(), text);
        return false;
    }
}

}  // namespace

bool Schedule::conditions_hold(World& world, Entry& entry) {
    // A verdict is 0 for not asked yet, 1 for holds and 2 for fails. The conditions of a set are
    // evaluated at most once per run(), when a member first needs them, and later members reuse
    // the answer.
    for (const std::size_t id : entry.set_ids) {
        std::uint8_t& verdict = set_verdicts_[id];
        if (verdict == 0) {
            verdict = 1;
            for (BoxedSystem& condition : sets_[id].conditions) {
                if (!condition_holds(world, *condition)) {
                    verdict = 2;
                    break;
                }
            }
        }
        if (verdict == 2) return false;
    }
    for (BoxedSystem& condition : entry.node.conditions) {
        if (!condition_holds(world, *condition)) return false;
    }
    return true;
}

void Schedule::run(World& world) {
    initialize();
    std::fill(set_verdicts_.begin(), set_verdicts_.end(), std::uint8_t{0});
    for (const std::size_t s : order_) {
        Entry& entry = systems_[s];
        if (!conditions_hold(world, entry)) continue;
        System& system = *entry.node.system;
        try {
            system.run(world);
        } catch (...) {
            // A failure that yields text is logged and the loop goes on to the deferred work; a
            // SystemPanic ends the run here and skips it.
            const std::string text = stop_or_escalate(system.name());
            vorrik_log::error(kLogTarget, "{}: {}", system.name(), text);
        }
        system.apply_deferred(world);
        // Comes before the next system's conditions are checked, so they see the world after this
        // system's deferred work.
        world.flush();
        vorrik_utils::beat();
    }
}

std::vector<std::string> Schedule::system_names() {
    initialize();
    std::vector<std::string> names;
    names.reserve(order_.size());
    for (const std::size_t s : order_) names.push_back(systems_[s].node.system->name());
    return names;
}

// Walks systems_ rather than order_, so it needs no build, and includes conditions that a run may
// have skipped.
void Schedule::check_ticks(Tick now) noexcept {
    for (Entry& entry : systems_) {
        entry.node.system->check_ticks(now);
        for (BoxedSystem& condition : entry.node.conditions) condition->check_ticks(now);
    }
    for (SetEntry& set : sets_) {
        for (BoxedSystem& condition : set.conditions) condition->check_ticks(now);
    }
}

Schedule& Schedules::entry(const ScheduleLabel& label) {
    const std::size_t index = label.index();
    if (index >= slots_.size()) {
        slots_.resize(index + 1);
        known_.resize(index + 1, false);
    }
    if (!slots_[index]) {
        // An empty slot with known_ set means take() has the schedule out. A new one made here
        // would be overwritten by put_back(), hence the panic.
        if (known_[index]) vorrik_utils::panic("schedule {} is running", label.name());
        slots_[index] = std::make_unique<Schedule>(label);
        known_[index] = true;
    }
    return *slots_[index];
}

bool Schedules::contains(const ScheduleLabel& label) const noexcept {
    return label.index() < known_.size() && known_[label.index()];
}

// An unknown label gives null, while one already taken out panics. The caller owns the result
// until put_back().
std::unique_ptr<Schedule> Schedules::take(const ScheduleLabel& label) {
    if (!contains(label)) return nullptr;
    if (!slots_[label.index()]) vorrik_utils::panic("schedule {} is already running", label.name());
    return std::move(slots_[label.index()]);
}

void Schedules::put_back(std::unique_ptr<Schedule> schedule) {
    // Nothing is resized here, so the schedule must be one that came from take(), whose slot
    // already exists.
    const std::size_t index = schedule->label().index();
    slots_[index] = std::move(schedule);
}

}  // namespace render_platform::app
