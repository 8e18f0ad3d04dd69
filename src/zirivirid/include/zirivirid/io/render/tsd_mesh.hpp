#pragma once

// Render meshes of the scene's own meshes: canonical meshes, their
// simplified copies and height fields.

#include <rararerud_core/model/hfield.hpp>
#include <rararerud_mesh_cooking/toolkit/canonical_mesh.hpp>
#include <render_platform/render/mesh.hpp>
#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

namespace zirivirid::io::render {

/// A triangle-list mesh of the same vertices: texture coordinates as they
/// are (zero without), the mesh's normals or else area-weighted vertex
/// normals, its tangents or else, with `use_normal_map`, generated ones (a
/// failed generation is a warning and leaves none). A mesh without triangles
/// is a `RenderAssetsError` ("canonical render mesh must have explicit
/// triangles").
render_platform::render::Mesh from_tsd_mesh(const tarquen_scene_descriptor::assets::MeshData& mesh, bool use_normal_map);
render_platform::render::Mesh from_tsd_mesh(const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh,
                                            bool use_normal_map);

/// The canonical mesh as mesh data, for simplification.
tarquen_scene_descriptor::assets::MeshData to_mesh_data(const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh);

/// The height field's surface centred on its grid, z the height, two
/// triangles per cell, every triangle with its own three vertices and its
/// face normal; texture coordinates (x, y) / 2 from the first sample.
render_platform::render::Mesh hfield_mesh(const rararerud_core::model::hfield::HField& hfield);

}  // namespace zirivirid::io::render
