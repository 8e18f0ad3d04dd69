#include "rararerud_core/algorithm/impulse_method/report.hpp"

namespace rararerud_core::algorithm::impulse_method {

void SolveConstraintsReport::reset_summary() {
    std::vector<IslandSolveReport> kept = std::move(islands);
    *this = SolveConstraintsReport{};
    islands = std::move(kept);
}

}  // namespace rararerud_core::algorithm::impulse_method
