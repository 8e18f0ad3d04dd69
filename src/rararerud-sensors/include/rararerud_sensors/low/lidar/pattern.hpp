#pragma once

// Lidar beam patterns in the sensor frame.

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rararerud_sensors::low::lidar {

struct Beam {
    Eigen::Vector3f origin = Eigen::Vector3f::Zero();
    /// Unit length.
    Eigen::Vector3f direction = Eigen::Vector3f::UnitZ();
};

/// Angle k of n spread over [a0, a1]: the midpoint for one angle; a full
/// circle (|a1 − a0| ≥ 360) does not repeat its first angle at the end.
float pattern_angle(std::array<float, 2> range, std::uint64_t n, std::uint64_t k);

/// The unit direction of azimuth `az` and elevation `el` (degrees): +z at
/// (0, 0), azimuth towards +x, elevation towards +y.
Eigen::Vector3f beam_direction(float az, float el);

/// A beam pattern; beams are numbered phase step first.
class BeamProvider {
public:
    virtual ~BeamProvider() = default;
    virtual std::unique_ptr<BeamProvider> clone_box() const = 0;
    virtual std::uint64_t len() const = 0;
    bool is_empty() const { return len() == 0; }
    virtual Beam beam(std::uint64_t index) const = 0;
    virtual std::uint64_t phase_step_count() const { return len(); }
    virtual std::uint64_t beams_per_phase_step() const { return 1; }
};

/// `hscan` columns (the phase steps) of `vscan` beams.
class GridBeamProvider final : public BeamProvider {
public:
    GridBeamProvider(std::uint64_t hscan, std::uint64_t vscan, std::array<float, 2> hrange, std::array<float, 2> vrange)
        : hscan_(hscan), vscan_(vscan), hrange_(hrange), vrange_(vrange) {}
    std::unique_ptr<BeamProvider> clone_box() const override { return std::make_unique<GridBeamProvider>(*this); }
    std::uint64_t len() const override { return hscan_ * vscan_; }
    Beam beam(std::uint64_t index) const override;
    std::uint64_t phase_step_count() const override { return hscan_; }
    std::uint64_t beams_per_phase_step() const override { return vscan_; }

private:
    std::uint64_t hscan_;
    std::uint64_t vscan_;
    std::array<float, 2> hrange_;
    std::array<float, 2> vrange_;
};

/// `hscan` columns of one beam per ring elevation.
class RingsBeamProvider final : public BeamProvider {
public:
    RingsBeamProvider(std::vector<float> elevations, std::uint64_t hscan, std::array<float, 2> hrange)
        : elevations_(std::move(elevations)), hscan_(hscan), hrange_(hrange) {}
    std::unique_ptr<BeamProvider> clone_box() const override { return std::make_unique<RingsBeamProvider>(*this); }
    std::uint64_t len() const override { return hscan_ * elevations_.size(); }
    Beam beam(std::uint64_t index) const override;
    std::uint64_t phase_step_count() const override { return hscan_; }
    std::uint64_t beams_per_phase_step() const override { return elevations_.size(); }

private:
    std::vector<float> elevations_;
    std::uint64_t hscan_;
    std::array<float, 2> hrange_;
};

/// Beams listed one by one, each its own phase step.
class ExplicitBeamProvider final : public BeamProvider {
public:
    explicit ExplicitBeamProvider(std::vector<Beam> beams) : beams_(std::move(beams)) {}
    std::unique_ptr<BeamProvider> clone_box() const override { return std::make_unique<ExplicitBeamProvider>(*this); }
    std::uint64_t len() const override { return beams_.size(); }
    Beam beam(std::uint64_t index) const override { return beams_.at(index); }

private:
    std::vector<Beam> beams_;
};

}  // namespace rararerud_sensors::low::lidar
