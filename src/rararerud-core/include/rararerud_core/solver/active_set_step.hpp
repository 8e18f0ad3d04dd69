#pragma once

// A step of the projected sweeps' problem solved exactly on the rows off
// their bounds. Where an island's rows are nearly dependent (a foot's
// contacts on one body, coupled through the legs) the sweeps creep towards
// their fixed point, and where friction lifts its own normal they swing a
// row on and off its bound; once the sweeps have found which rows bear, one
// solve of those rows lands where the sweeps only creep towards.

#include "rararerud_core/solver/types.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararerud_core::solver {

/// Storage of `active_set_step`, kept from solve to solve.
struct ActiveSetScratch {
    std::vector<std::uint32_t> free;
    std::vector<std::uint32_t> linked;
    std::vector<std::uint32_t> solved_free;
    std::vector<std::uint32_t> solved_linked;
    std::vector<std::uint32_t> column;
    std::vector<std::uint32_t> pivots;
    std::vector<std::uint8_t> stopped;
    std::vector<double> factor;
    std::vector<double> step;
    std::vector<double> change;
    std::vector<float> start;
};

/// For w = A x + b with `a` the n by n A row by row and the bounds `uni`
/// gives (a friction row's from its normal's impulse): moves the rows of x
/// off their bounds towards where their w vanishes, the rows at a bound
/// held there and a friction row at the edge of its cone carried along the
/// edge with its normal, as far as every bound holds; a row whose bound
/// stops it is held for the next of a few solves. Does nothing where the
/// free rows' matrix is singular.
void active_set_step(std::size_t n, const float* a, const float* b, float* x, const UnilateralConstraintsView& uni,
                     ActiveSetScratch& scratch);

}  // namespace rararerud_core::solver
