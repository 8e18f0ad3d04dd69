#pragma once

#include "decompose.hpp"
#include "piece.hpp"

#include <optional>
#include <utility>

namespace coacd_sys {

/// The two pieces of the best cut of `piece`, their concavities measured,
/// or nothing when no candidate plane leaves volume on both sides.
std::optional<std::pair<Piece, Piece>> best_split(const SourceMesh& source, const Piece& piece,
                                                  const Settings& settings);

}  // namespace coacd_sys
