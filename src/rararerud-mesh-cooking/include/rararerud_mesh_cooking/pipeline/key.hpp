#pragma once

// Identities of mesh scales and mesh uses, compared by bit pattern so that
// equal keys cook the same data.

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rararerud_mesh_cooking::pipeline::key {

struct MeshScaleKey {
    enum class Kind : std::uint8_t { Unit, Finite, NonFinite };
    Kind kind = Kind::Unit;
    /// Finite: the bits of each component + 0.0; NonFinite: the raw bits.
    std::array<std::uint32_t, 3> bits{};

    friend bool operator==(const MeshScaleKey&, const MeshScaleKey&) = default;
};

/// Unit for no scale or exactly (1, 1, 1).
MeshScaleKey mesh_scale_key(const std::optional<Eigen::Vector3f>& scale);

/// The key under which the artifacts list one use's instances.
struct MeshUsageKey {
    /// Of the geometry's own `mesh_scale`.
    MeshScaleKey scale;
    std::string name;
    bool is_sdf = false;

    friend bool operator==(const MeshUsageKey&, const MeshUsageKey&) = default;
};

std::size_t hash_combine(std::size_t seed, std::size_t value);
std::size_t hash_scale_key(const MeshScaleKey& key);

struct MeshUsageKeyHash {
    std::size_t operator()(const MeshUsageKey& key) const noexcept;
};

}  // namespace rararerud_mesh_cooking::pipeline::key
