// A box resting alone on the floor under projected Gauss-Seidel takes few
// sweeps a step: its rows are swept one way, judged sweep by sweep (forward
// and back, judged a pair at a time, it took 8.8).

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/solver/types.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <cstdint>

namespace rararerud::loader {
namespace {

namespace rc = rararerud_core;

TEST(RestingBoxSweeps, ABoxAloneOnTheFloorTakesAtMostFourSweepsAStep) {
    rc::model::Model model = load_mjcf_str(
        R"(<mujoco model="box"><worldbody><geom name="floor" type="plane" size="0 0 0.1"/>
        <body pos="0 0 0.1"><freejoint/><geom type="box" size="0.1 0.1 0.1"/></body></worldbody></mujoco>)");
    model.components_mut().get_mut<rc::model::options::Options>().solver_type =
        static_cast<std::uint8_t>(rc::solver::SolverType::PGS);
    rc::data::InstanceState world = rararerud_hl::data::make_data(model);
    constexpr int kSettle = 2500;
    constexpr int kCounted = 200;
    for (int n = 0; n < kSettle; ++n) rararerud::simulator::step(model, world);
    model.components_mut().get_mut<rc::pipeline::constraints::ConstraintsReportModel>().flag = 1;
    std::uint64_t sweeps = 0;
    for (int n = 0; n < kCounted; ++n) {
        rararerud::simulator::step(model, world);
        sweeps += world.components.get<rc::algorithm::impulse_method::SolveConstraintsReport>().max_unilateral_iter;
    }
    EXPECT_LE(double(sweeps) / kCounted, 4.0);
}

}  // namespace
}  // namespace rararerud::loader
