#include <splat_render/cloud_files.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

// The first byte picks the reader (.ply or .gcloud), the rest is the file.
// Any input either decodes or fails with CloudError; a decoded cloud is
// written as .gcloud and must read back bit for bit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data) + 1, size - 1);
    splat_render::PlanarGaussian3d cloud;
    try {
        cloud = splat_render::decode_cloud(file, data[0] % 2 == 0 ? "fuzz.ply" : "fuzz.gcloud");
    } catch (const splat_render::CloudError&) {
        return 0;
    }
    const splat_render::PlanarGaussian3d again = splat_render::decode_gcloud(splat_render::encode_gcloud(cloud), "again.gcloud");
    if (again.sh_degree != cloud.sh_degree || !same_bits(again.positions, cloud.positions) || !same_bits(again.rotations, cloud.rotations) ||
        !same_bits(again.scales, cloud.scales) || !same_bits(again.opacities, cloud.opacities) || !same_bits(again.sh, cloud.sh)) {
        std::abort();
    }
    return 0;
}
