#include "rararerud_hl/compile/linktree/keyframes.hpp"

namespace rararerud_hl::compile::linktree {

model::keyframe::KeyFrames compile_key_frames(const std::vector<tarquen_scene_descriptor::keyframe::Keyframe>& keyframes) {
    model::keyframe::KeyFrames out{keyframes, {}};
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
        if (keyframes[i].name) out.names.insert_or_assign(*keyframes[i].name, i);
    }
    return out;
}

void CompileKeyFrames::build(tsd2model::BuildContext& context) const {
    context.model.add_module(compile_key_frames(context.world.keyframes));
}

}  // namespace rararerud_hl::compile::linktree
