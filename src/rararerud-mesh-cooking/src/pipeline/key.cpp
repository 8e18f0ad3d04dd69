/*
 * Builds the comparable scale keys and the hashes that let mesh uses serve as map keys.
 */
#include "rararerud_mesh_cooking/pipeline/key.hpp"

#include <bit>
#include <functional>

namespace rararerud_mesh_cooking::pipeline::key {

MeshScaleKey mesh_scale_key(const std::optional<Eigen::Vector3f>& scale) {
    if (!scale || *scale == Eigen::Vector3f::Ones()) return {};
    if (!scale->allFinite()) {
        // Raw bits make a NaN scale equal to itself when the patterns match, which float
        // comparison would not.
        return {MeshScaleKey::Kind::NonFinite,
                {std::bit_cast<std::uint32_t>(scale->x()), std::bit_cast<std::uint32_t>(scale->y()),
                 std::bit_cast<std::uint32_t>(scale->z())}};
    }
    // Adding 0.0 turns -0.0 into +0.0, so scales (2, -0.0, 1) and (2, 0.0, 1) get one key.
    return {MeshScaleKey::Kind::Finite,
            {std::bit_cast<std::uint32_t>(scale->x() + 0.0f), std::bit_cast<std::uint32_t>(scale->y() + 0.0f),
             std::bit_cast<std::uint32_t>(scale->z() + 0.0f)}};
}

std::size_t hash_combine(std::size_t seed, std::size_t value) {
    // The seed is shifted and mixed in unevenly, so the order of the combined values matters.
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

std::size_t hash_scale_key(const MeshScaleKey& key) {
    std::size_t h = static_cast<std::size_t>(key.kind);
    for (const std::uint32_t word : key.bits) h = hash_combine(h, word);
    return h;
}

std::size_t MeshUsageKeyHash::operator()(const MeshUsageKey& key) const noexcept {
    return hash_combine(hash_combine(hash_scale_key(key.scale), std::hash<std::string>{}(key.name)), key.is_sdf);
}

}  // namespace rararerud_mesh_cooking::pipeline::key
