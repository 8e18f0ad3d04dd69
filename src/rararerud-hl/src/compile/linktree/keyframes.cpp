/*
 * Copies the scene's keyframes into the model with a table from name to index, and refuses any
 * keyframe holding a NaN or infinite position.
 */
#include "rararerud_hl/compile/linktree/keyframes.hpp"

#include "rararerud_hl/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rararerud_hl::compile::linktree {

model::keyframe::KeyFrames compile_key_frames(const std::vector<tarquen_scene_descriptor::keyframe::Keyframe>& keyframes) {
    // The full list is copied in order, so an index in `names` is also the position in the list.
    model::keyframe::KeyFrames out{keyframes, {}};
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
        const auto& positions = keyframes[i].dof_pos;
        if (!std::ranges::all_of(positions, [](float v) { return std::isfinite(v); })) {
            throw tsd2model::CompileError(tsd2model::CompileError::InvalidInput{fmt::format(
                "keyframe {} ({}) has a dof_pos value that is not finite", i, error::quoted_name(keyframes[i].name))});
        }
        // A repeated name refers to the latest keyframe: `home` at 0 and 2 maps to 2, while both
        // stay in the list.
        if (keyframes[i].name) out.names.insert_or_assign(*keyframes[i].name, i);
    }
    return out;
}

void CompileKeyFrames::build(tsd2model::BuildContext& context) const {
    context.model.add_module(compile_key_frames(context.world.keyframes));
}

}  // namespace rararerud_hl::compile::linktree
