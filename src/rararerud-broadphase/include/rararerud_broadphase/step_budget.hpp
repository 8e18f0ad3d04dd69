#pragma once

// The working set one world's step may grow to. Boxes piled in one spot
// make pairs and contacts grow as the square of their count; past these
// bounds a step fails at once, as a step error of that world (which is left
// as it was), rather than running for minutes into an allocation failure.

#include <vorrik_utils/error.hpp>

#include <cstddef>

namespace rararerud_broadphase {

/// Pairs of one step's broad phase, of colliders found and of subtrees
/// waiting to be walked: 2,000 boxes in one spot.
inline constexpr std::size_t kMaxStepPairs = std::size_t{1} << 21;
/// Contacts of one step: a little more than 1,000 boxes in one spot make.
inline constexpr std::size_t kMaxStepContacts = std::size_t{1} << 22;
/// Contact rows of one step (a normal row and its friction rows per
/// contact): about 1,200 boxes in one spot, whose rows hold near 3.5 GB. A
/// contact with torsional and rolling friction holds up to ten rows, so the
/// contact budget alone would let rows reach 40 million.
inline constexpr std::size_t kMaxStepContactRows = std::size_t{1} << 23;

class StepBudgetExceeded : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Throws `StepBudgetExceeded` "a step of {count} {what} exceeds the
/// working-set budget of {budget} {what}" when `count` is above `budget`.
void check_step_budget(std::size_t count, std::size_t budget, const char* what);

/// Throws `StepBudgetExceeded` "a step of more than {budget} {what} exceeds
/// the working-set budget of {budget} {what}", for a count stopped at the
/// budget.
[[noreturn]] void over_step_budget(std::size_t budget, const char* what);

}  // namespace rararerud_broadphase
