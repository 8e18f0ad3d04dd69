/*
 * Raises `StepBudgetExceeded` for steps that are too large. A count equal to the budget passes;
 * the second function serves callers that know only that the budget was passed, not the final
 * count.
 */
#include "rararerud_broadphase/step_budget.hpp"

#include <fmt/format.h>

namespace rararerud_broadphase {

void check_step_budget(std::size_t count, std::size_t budget, const char* what) {
    if (count > budget) {
        throw StepBudgetExceeded(
            fmt::format("a step of {} {} exceeds the working-set budget of {} {}", count, what, budget, what));
    }
}

void over_step_budget(std::size_t budget, const char* what) {
    throw StepBudgetExceeded(
        fmt::format("a step of more than {} {} exceeds the working-set budget of {} {}", budget, what, budget, what));
}

}  // namespace rararerud_broadphase
