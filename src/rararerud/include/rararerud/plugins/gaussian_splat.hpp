#pragma once

// Gaussian splats: each splat names a cloud of the catalogue; the model keeps
// the splats with their links and the catalogue for the renderer.

#include <rararerud_hl/tsd2model.hpp>
#include <tarquen_scene_descriptor/multibody/link.hpp>
#include <tarquen_scene_descriptor/visual/gaussian_splat.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararerud::plugins::gaussian_splat {

using CloudCatalogue = std::map<std::string, tarquen_scene_descriptor::visual::GaussianCloudSpec>;

namespace model {

struct GaussianSplatModel {
    static constexpr std::string_view kTypeName = "rararerud::plugins::gaussian_splat::model::GaussianSplatModel";

    struct Entry {
        /// Position in the links of all bodies, depth first; none for a
        /// world-level splat.
        std::optional<std::uint64_t> link;
        tarquen_scene_descriptor::visual::GaussianSplat splat;
    };
    /// World-level splats first, then link by link.
    std::vector<Entry> splats;
    CloudCatalogue clouds;
};

}  // namespace model

namespace builder {

class CompileGaussianSplats final : public rararerud_hl::tsd2model::Plugin<CompileGaussianSplats> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kCompileGaussianSplats;

    explicit CompileGaussianSplats(CloudCatalogue clouds) : clouds_(std::move(clouds)) {}

    /// Empty, or "Gaussian splat '{}' references unknown asset '{}'." for the
    /// first splat (world-level first) whose cloud `clouds` lacks.
    static std::optional<std::string> validate_references(const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy,
                                                          const CloudCatalogue& clouds);

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;

private:
    CloudCatalogue clouds_;
};

}  // namespace builder

}  // namespace rararerud::plugins::gaussian_splat
