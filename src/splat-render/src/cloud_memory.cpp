#include <splat_render/cloud_files.hpp>
#include <splat_render/projection.hpp>

#include <vorrik_utils/memory_limit.hpp>

#include <fmt/format.h>

namespace splat_render {

std::uint64_t splat_bytes(std::uint32_t degree) {
    // Decoded: position, rotation, scales, opacity and the coefficients.
    const std::uint64_t decoded = sizeof(Eigen::Vector3f) * 2 + sizeof(Eigen::Quaternionf) + sizeof(float) +
                                  sizeof(float) * 3 * sh_coefficients(degree);
    // Drawn in a view: projected, its depth order, sorted, and the instance
    // buffer with the copy that uploads it.
    const std::uint64_t drawn = sizeof(ProjectedSplat) * 4 + sizeof(std::pair<float, std::uint32_t>);
    return decoded + drawn;
}

void check_cloud_fits(std::uint64_t count, std::uint32_t degree, std::string_view file) {
    const std::uint64_t each = splat_bytes(degree);
    const vorrik_utils::memory::MemoryNeed need = vorrik_utils::memory::memory_need(count, each);
    if (need.fits()) return;
    throw CloudError(fmt::format("cannot read Gaussian cloud {}: its {} splats of degree {} need about {} bytes ({} per splat), more than "
                                 "the {} bytes of memory this process can have",
                                 file, count, degree, need.needed, each, need.limit));
}

}  // namespace splat_render
