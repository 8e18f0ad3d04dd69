#pragma once

// Moving contact surfaces (a conveyor's belt): per (link, contact) a run of
// (velocity DOF, world velocity per unit DOF rate) entries. A contact's
// friction rows then ask for the relative velocity of the moving surface,
// not of the link. Refilled every step before the rows are built.

#include <Eigen/Core>

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_collision::low::surface_vel {

struct SurfaceVelEntry {
    std::uint64_t dof = 0;
    Eigen::Vector3f velocity = Eigen::Vector3f::Zero();
};

struct SurfaceVelRun {
    std::uint64_t link = 0;
    std::uint64_t contact = 0;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    /// The articulation owning the run's DOFs.
    std::uint64_t articulation = 0;
};

/// Cleared, never freed, so steady steps reuse their storage.
class SurfaceVels {
public:
    /// Files `entries` under (link, contact); a key filed twice stops the step with both named.
    void file(std::uint64_t link, std::uint64_t contact, std::uint64_t articulation,
              std::span<const SurfaceVelEntry> entries);
    /// The entries filed under (link, contact); empty when none.
    std::span<const SurfaceVelEntry> find(std::uint64_t link, std::uint64_t contact) const;
    bool empty() const noexcept { return runs_.empty(); }
    void clear();

private:
    std::vector<SurfaceVelEntry> entries_;
    /// Sorted by (link, contact) for lookups without hashing.
    std::vector<SurfaceVelRun> runs_;
};

}  // namespace rararerud_collision::low::surface_vel
