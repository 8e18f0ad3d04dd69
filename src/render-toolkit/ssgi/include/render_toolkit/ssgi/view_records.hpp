#pragma once

// The two view records of the passes' common group, as the shaders read
// them (std140, column-major matrices): this frame's camera and the
// previous frame's. The shaders read the leading fields; the rest of each
// record is bound but unread.

#include <render_platform/render/view_nodes.hpp>

#include <Eigen/Core>

#include <array>
#include <cstddef>

namespace render_toolkit::ssgi {

/// Unaligned, so that the records keep their uniform sizes where Eigen aligns to 32 bytes.
using RecordMatrix = Eigen::Matrix<float, 4, 4, Eigen::ColMajor | Eigen::DontAlign>;

struct SsgiViewRecord {
    RecordMatrix view_from_clip = RecordMatrix::Identity();
    RecordMatrix world_from_clip = RecordMatrix::Identity();
    RecordMatrix clip_from_world = RecordMatrix::Identity();
    RecordMatrix world_from_view = RecordMatrix::Identity();
    RecordMatrix view_from_world = RecordMatrix::Identity();
    RecordMatrix clip_from_view = RecordMatrix::Identity();
    /// Origin x, y and size of the viewport, in target pixels.
    Eigen::Vector4f viewport = Eigen::Vector4f::Zero();
    std::array<std::byte, 384> unread{};
};
static_assert(sizeof(SsgiViewRecord) == 784 && offsetof(SsgiViewRecord, viewport) == 384);

struct SsgiPreviousViewRecord {
    RecordMatrix clip_from_world = RecordMatrix::Identity();
    std::array<std::byte, 256> unread{};
};
static_assert(sizeof(SsgiPreviousViewRecord) == 320);

/// A view's record of this frame: its matrices, and its viewport at
/// `viewport_origin` (target pixels) with the view's size.
SsgiViewRecord ssgi_view_record(const render_platform::render::ViewUniforms& uniforms, const Eigen::Vector2f& viewport_origin);
/// The same camera's record of the previous frame.
SsgiPreviousViewRecord ssgi_previous_view_record(const render_platform::render::ViewUniforms& uniforms);

}  // namespace render_toolkit::ssgi
