#pragma once

#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/tsd2model.hpp"

#include <cstddef>
#include <utility>

namespace rararerud_hl::compile::linktree::apparent {

/// The up axis the compiler builds axial shapes along: z.
inline constexpr std::uint8_t kUpAxis = 2;

/// The apparent model and the inertia of each of its links.
struct ApparentModelBuild {
    model::apparent::ApparentModel model;
    model::link::ApparentLinkInertias inertias;
};

/// Builds the apparent model from the scene's hierarchy, with the model's
/// `MeshModelSet` for mesh volumes. A link's inertia failure is
/// `InvalidInertia`; repeated link, joint or geometry names and a mocap body
/// with base-link joints are broken invariants (scene validation refuses them).
ApparentModelBuild build_apparent_model(const tsd2model::BuildContext& context);

}  // namespace rararerud_hl::compile::linktree::apparent
