#pragma once

// Boxed materials: scene code builds, edits, stores and assigns materials of
// either renderer type (the standard one or the extended one) without
// naming it. The concrete type stays known inside each box, so a material
// lands in the store of its own type and a handle inserts the mesh-material
// component of its own type.

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/render/material.hpp>

#include <vorrik_utils/type_key.hpp>

#include <Eigen/Core>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>

namespace render_toolkit::shader {

/// A handle of a material asset, its material type hidden.
class BoxedMaterialHandle {
public:
    virtual ~BoxedMaterialHandle() = default;

    virtual std::string debug_string() const = 0;
    virtual std::unique_ptr<BoxedMaterialHandle> clone_box() const = 0;
    /// Queues, on the entity, the insertion of the mesh-material component of
    /// the handle's type; one already there of that type is replaced.
    virtual void insert_to(render_platform::app::EntityCommands& commands) && = 0;
    /// The material type and the asset's id in that type's store.
    virtual render_platform::app::UntypedAssetId id() const = 0;
};

/// A material value, its type hidden, that can be added to the asset server.
class BoxedMaterial {
public:
    virtual ~BoxedMaterial() = default;

    virtual std::string debug_string() const = 0;
    virtual vorrik_utils::TypeKey type() const noexcept = 0;
    virtual std::unique_ptr<BoxedMaterial> clone_box() const = 0;
    /// A new, already-loaded asset in the store of the concrete type.
    virtual std::unique_ptr<BoxedMaterialHandle> add_to(const render_platform::app::AssetServer& server) && = 0;

    /// The value when it is a T, null otherwise.
    template <class T>
    T* downcast() noexcept {
        return type() == vorrik_utils::type_key<T>() ? static_cast<T*>(value_address()) : nullptr;
    }
    template <class T>
    const T* downcast() const noexcept {
        return type() == vorrik_utils::type_key<T>() ? static_cast<const T*>(const_cast<BoxedMaterial*>(this)->value_address())
                                                     : nullptr;
    }

protected:
    virtual void* value_address() noexcept = 0;
};

/// A boxed material whose common properties can be edited in place.
class CommonMaterial : public BoxedMaterial {
public:
    /// Linear RGBA.
    virtual Eigen::Vector4f& color_mut() = 0;
    virtual render_platform::render::AlphaMode& alpha_mode_mut() = 0;
    virtual float& roughness_mut() = 0;
    /// uv' = M (u, v, 1).
    virtual Eigen::Matrix<float, 2, 3>& uv_transform_mut() = 0;

    std::unique_ptr<CommonMaterial> clone_common() const {
        return std::unique_ptr<CommonMaterial>(static_cast<CommonMaterial*>(clone_box().release()));
    }
};

/// The handle box of material type M.
template <class M>
class TypedMaterialHandle final : public BoxedMaterialHandle {
public:
    explicit TypedMaterialHandle(render_platform::app::Handle<M> handle) : handle_(std::move(handle)) {}

    std::string debug_string() const override {
        return fmt::format("Handle<{}>({})", vorrik_utils::type_name<M>(), render_platform::app::debug_string(handle_.id().value()));
    }
    std::unique_ptr<BoxedMaterialHandle> clone_box() const override { return std::make_unique<TypedMaterialHandle>(handle_); }
    void insert_to(render_platform::app::EntityCommands& commands) && override {
        commands.insert(render_platform::render::MeshMaterial3d<M>{std::move(handle_)});
    }
    render_platform::app::UntypedAssetId id() const override { return handle_.id().untyped(); }

private:
    render_platform::app::Handle<M> handle_;
};

/// Where the common properties of a material type live; specialised per type.
template <class M>
struct CommonFields;

template <>
struct CommonFields<render_platform::render::StandardMaterial> {
    static render_platform::render::StandardMaterial& standard(render_platform::render::StandardMaterial& material) {
        return material;
    }
};

/// The box of material type M; `CommonFields<M>` says where its common
/// properties live.
template <class M>
class CommonMaterialBox final : public CommonMaterial {
public:
    explicit CommonMaterialBox(M value) : value_(std::move(value)) {}

    std::string debug_string() const override { return std::string(vorrik_utils::type_name<M>()); }
    vorrik_utils::TypeKey type() const noexcept override { return vorrik_utils::type_key<M>(); }
    std::unique_ptr<BoxedMaterial> clone_box() const override { return std::make_unique<CommonMaterialBox>(value_); }
    std::unique_ptr<BoxedMaterialHandle> add_to(const render_platform::app::AssetServer& server) && override {
        return std::make_unique<TypedMaterialHandle<M>>(server.add(std::move(value_)));
    }

    Eigen::Vector4f& color_mut() override { return standard().base_color; }
    render_platform::render::AlphaMode& alpha_mode_mut() override { return standard().alpha_mode; }
    float& roughness_mut() override { return standard().perceptual_roughness; }
    Eigen::Matrix<float, 2, 3>& uv_transform_mut() override { return standard().uv_transform; }

protected:
    void* value_address() noexcept override { return &value_; }

private:
    render_platform::render::StandardMaterial& standard() { return CommonFields<M>::standard(value_); }

    M value_;
};

template <class M>
std::unique_ptr<CommonMaterial> box_common_material(M value) {
    return std::make_unique<CommonMaterialBox<M>>(std::move(value));
}

/// Adds the material to the server's store of its concrete type.
std::unique_ptr<BoxedMaterialHandle> add_boxed_material(const render_platform::app::AssetServer& server,
                                                        std::unique_ptr<BoxedMaterial> material);
/// Queues the insertion of the handle's mesh-material component.
void insert_boxed_material_handle(render_platform::app::EntityCommands& commands, std::unique_ptr<BoxedMaterialHandle> handle);

}  // namespace render_toolkit::shader
