#pragma once

// The Simulation Flags panel: switches for parts of the step, gravity, the
// constraint solver and the broad-phase algorithm of the loaded model. It
// edits the model in place, so every world sees a change at its next step.

#include <tarquen_editor/view/view.hpp>

#include <rararerud_broadphase/broad_phase/execute.hpp>
#include <rararerud_core/model/model.hpp>

#include <cstdint>
#include <memory>
#include <string_view>

namespace zirivirid::ui::flags {

/// The broad phases the panel offers, in menu order.
enum class BroadPhaseChoice : std::uint8_t { Bvh = 0, Grid = 1, BruteForce = 2 };

std::string_view name(BroadPhaseChoice choice) noexcept;

/// The choice an algorithm of this name stands for: "BruteForce", "Grid",
/// and `Bvh` for any other name.
BroadPhaseChoice broad_phase_choice(std::string_view algorithm_name) noexcept;

/// A new algorithm of `choice` over the model's self-collision groups and
/// excluded pairs ("Type not found: {}" when the model lacks a part).
std::shared_ptr<const rararerud_broadphase::broad_phase::ExecuteBroadPhase> build_broad_phase(
    const rararerud_core::model::Model& model, BroadPhaseChoice choice);

class FlagsInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::simulation_flags";
    static constexpr std::string_view kTitle = "Simulation Flags";

    /// The add-panel entry "Simulation Flags" (one instance).
    void on_register(render_platform::app::App& app) const override;
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::flags
