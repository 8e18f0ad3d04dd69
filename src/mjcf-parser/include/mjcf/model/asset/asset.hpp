#pragma once

// One `<asset>` section: a list per kind of child, each in document order.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/model/asset/gaussian_cloud.hpp"
#include "mjcf/model/asset/hfield.hpp"
#include "mjcf/model/asset/material.hpp"
#include "mjcf/model/asset/mesh.hpp"
#include "mjcf/model/asset/model.hpp"
#include "mjcf/model/asset/texture.hpp"
#include "mjcf/model/sensor/lidar_asset.hpp"

#include <vector>

namespace mjcf {

struct Asset {
    std::vector<Material> material;
    std::vector<Mesh> mesh;
    std::vector<Texture> texture;
    std::vector<HField> hfield;
    std::vector<GaussianCloud> gsplat;
    std::vector<Model> model;
    std::vector<LidarAsset> lidar;

    /// Materials, meshes, textures, height fields, Gaussian clouds, then
    /// lidar assets, each kind in list order; models are not validated.
    /// Throws the first element's error.
    void validate() const;
};

/// No "@__info": a section has no location of its own.
constexpr auto mjcf_table(const Asset*) noexcept {
    return de_wrap::table<Asset>("Asset", MJCF_FIELD(Asset, material, "material"), MJCF_FIELD(Asset, mesh, "mesh"),
                                 MJCF_FIELD(Asset, texture, "texture"), MJCF_FIELD(Asset, hfield, "hfield"),
                                 MJCF_FIELD(Asset, gsplat, "gsplat"), MJCF_FIELD(Asset, model, "model"),
                                 MJCF_FIELD(Asset, lidar, "lidar"));
}

}  // namespace mjcf
