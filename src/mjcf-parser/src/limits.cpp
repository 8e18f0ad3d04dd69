/*
 * Throws an invalid-model error once the depth exceeds kMaxElementDepth; a depth equal to it
 * passes.
 */
#include "mjcf/limits.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

namespace mjcf {

void check_walk_depth(std::size_t depth) {
    if (depth > kMaxElementDepth)
        throw ParseError::invalid_model(fmt::format("elements nested deeper than {} levels", kMaxElementDepth));
}

}  // namespace mjcf
