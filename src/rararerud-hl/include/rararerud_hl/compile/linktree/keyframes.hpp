#pragma once

#include "rararerud_hl/model/keyframe.hpp"
#include "rararerud_hl/tsd2model.hpp"
#include "rararerud_hl/type_names.hpp"

namespace rararerud_hl::compile::linktree {

/// The key frames copied unchanged with their name index; a keyframe whose
/// dof_pos holds a value that is not finite is a `CompileError` naming it.
model::keyframe::KeyFrames compile_key_frames(const std::vector<tarquen_scene_descriptor::keyframe::Keyframe>& keyframes);

/// Adds `KeyFrames`; no dependencies.
class CompileKeyFrames final : public tsd2model::Plugin<CompileKeyFrames> {
public:
    static constexpr std::string_view kTypeName = type_names::kCompileKeyFrames;

    void build(tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_hl::compile::linktree
