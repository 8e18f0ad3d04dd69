/*
 * Keeps planning times as whole seconds plus a nanosecond remainder below one second, sums them
 * stage by stage, and turns a planning status into its fixed text code.
 */
#include "motion_planner/results.hpp"

#include <vorrik_utils/error.hpp>

namespace motion_planner {

PlanDuration PlanDuration::from(std::chrono::steady_clock::duration d) {
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    // Zero and negative durations both become the default value, because the seconds field is
    // unsigned.
    if (nanos <= 0) return {};
    return {static_cast<std::uint64_t>(nanos / 1000000000), static_cast<std::uint32_t>(nanos % 1000000000)};
}

PlanDuration& PlanDuration::operator+=(const PlanDuration& other) {
    std::uint64_t s = 0;
    if (__builtin_add_overflow(sec, other.sec, &s)) vorrik_utils::panic("overflow when adding durations");
    // With both remainders below 1000000000 the sum fits 32 bits and one carry is enough: 0.7 s +
    // 0.6 s gives 1300000000, stored as 1 s and 300000000 ns.
    std::uint32_t n = nanos + other.nanos;
    if (n >= 1000000000u) {
        n -= 1000000000u;
        if (__builtin_add_overflow(s, std::uint64_t{1}, &s)) vorrik_utils::panic("overflow when adding durations");
    }
    sec = s;
    nanos = n;
    return *this;
}

void PlanningTimings::add_stage_durations_from(const PlanningTimings& other) {
    // Starts at 1, so entry 0 keeps its own value.
    for (std::size_t i = 1; i < entries.size(); ++i) entries[i] += other.entries[i];
}

std::string_view status_code(PlanningStatus status) {
    switch (status) {
        case PlanningStatus::Success: return "success";
        case PlanningStatus::IkFailed: return "ik_failed";
        case PlanningStatus::StartInCollision: return "start_in_collision";
        case PlanningStatus::GoalInCollision: return "goal_in_collision";
        case PlanningStatus::AllGoalsInCollision: return "all_goals_in_collision";
        case PlanningStatus::GoalAttemptBudgetExceeded: return "goal_attempt_budget_exceeded";
        case PlanningStatus::PlanFailed: return "plan_failed";
    }
    vorrik_utils::panic("unknown planning status");
}

}  // namespace motion_planner
