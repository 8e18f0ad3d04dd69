// Whole steps of MJCF models through the step driver: the humanoid fixture
// resting on the floor after starting from its "stand" key frame, a
// walker-like planar biped and a cheetah-like planar runner resting, 22
// humanoids fallen into a pile, and 1, 10 and 100 boxes resting apart on the
// floor (model:4 to 6: what a contact's rows cost), the humanoid fixture
// with friction loss 0.5 on its hinges resting (model:7) and the demo's
// strider quadruped with friction loss 0.2 on its twelve hinges, its motors
// off, lying as it fell from its stance (model:8; model:9 the same without
// friction loss); each on projected
// Gauss-Seidel (solver:0) and on the primal Newton solver (solver:3), the
// humanoid, walker and cheetah also with contacts disabled (contacts:0). A
// model is settled on the solver it is measured on.
// One world on one thread reports µs per step, the sweeps or Newton
// iterations per step (mean of the largest island's, solve report on), the
// contacts per step, the steps whose solve ran to the cap and the
// allocations of a warmed-up step. Model 10 is the sample humanoid
// (`humanoid_resting.xml`) at rest from its "test" key frame, model 11 a
// crowd of 100 of it lying on one floor: 64 close enough to touch (one large
// island) and 36 apart (islands of their own). The landing cases drop the
// humanoid fixture, lying as in its "test" key frame, from 1 m higher and
// count its landing (the fall's steps 200 to 400, from 0.4 s on), restarting
// every 400 steps. The upright cases drop the humanoid fixture, standing in
// its "stand" key frame, and the sample humanoid, standing as built, from
// 1 m higher onto their feet, and count and time the step of the first
// contact and the 500 after it (sitting or falling over as they will),
// restarting there. Each case also reports its time per step (`us_per_step`,
// real time). The batch cases
// step 1,024 copies of the settled world on the shared pool (µs per world
// step over all cores), 4,096 copies on the pool, pinned (the default) and
// unpinned, with where a call's time goes (CPU time per world step, the
// share of their time the steps ran, the workers' waits at the start and
// end of a call), 64 to 16,384 copies on the pool (the same figures, as the
// batch outgrows the caches), and 64 to 16,384 copies on one thread (µs per
// world step, each world's state arriving cold).

#include "support/allocation_counter.hpp"
#include "support/cpu_time.hpp"
#include "support/stop_counters.hpp"
#include "support/unpinned_pool.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/step/step_batch.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/keyframe.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <test_support/scratch_directory.hpp>
#include <vorrik_utils/mem/object.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>
#include <oneapi/tbb/task_arena.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace rc = rararerud_core;

constexpr std::int64_t kPgs = 0;
constexpr std::int64_t kNewton = 3;
constexpr int kSettleSteps = 2500;
constexpr int kCountSteps = 200;
/// Steps after which a measured world restarts from its settled state: with
/// contacts off a model falls for as long as it is stepped, and after some
/// 10^5 steps its far-off state no longer factors in single precision.
constexpr std::int64_t kRestartSteps = 2000;

enum ModelId : std::int64_t {
    kHumanoid = 0,
    kWalkerModel = 1,
    kCheetahModel = 2,
    kPile = 3,
    kOneBox = 4,
    kTenBoxes = 5,
    kHundredBoxes = 6,
    kHumanoidFrictionLoss = 7,
    kLyingStrider = 8,
    kLyingStriderNoFrictionLoss = 9,
    kSampleHumanoid = 10,
    kCrowd = 11
};

/// Where a case's world starts: settled at rest, the humanoid dropped lying
/// (the landing cases), or dropped standing and stepped to just before its
/// first contact (the upright cases).
enum class Start { kSettled, kDropped, kUpright };

/// How far above its "test" key frame the landing humanoid starts.
constexpr float kDropHeight = 1.0f;
/// The landing case's steps per drop and the first one counted.
constexpr int kDropSteps = 400;
constexpr int kLandingFrom = 200;
/// The upright cases' steps after the first contact.
constexpr int kUprightSteps = 500;
/// The crowd: a block of kCrowdBlock by kCrowdBlock humanoids, head to foot
/// and side by side close enough to touch, and kCrowdApart more in rows of
/// six, kApartPitch apart.
constexpr int kCrowdBlock = 8;
constexpr int kCrowdApart = 36;
constexpr double kBlockPitchX = 1.4;
constexpr double kBlockPitchY = 0.5;
constexpr double kApartPitch = 3.0;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string read_fixture(const char* name) { return read_file(std::string(MJCF_FIXTURES) + "/" + name); }

std::string sample_humanoid() { return read_file(std::string(RARARERUD_MJCF_DATA_DIR) + "/humanoid_resting.xml"); }

std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const std::size_t first = text.find(open) + open.size();
    return text.substr(first, text.find(close, first) - first);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

/// The fixture's humanoid 22 times, in four layers of up to six, each copy's
/// names prefixed so its contact exclusions stay its own.
std::string humanoid_pile() {
    const std::string fixture = read_fixture("humanoid.xml");
    const std::string worldbody = between(fixture, "<worldbody>", "</worldbody>");
    const std::string body = worldbody.substr(worldbody.find("<body"));
    const std::string excludes = between(fixture, "<contact>", "</contact>");
    std::string bodies;
    std::string contact;
    for (int i = 0; i < 22; ++i) {
        const std::string prefix = fmt::format("h{}_", i);
        const std::string pos = fmt::format("pos=\"{} {} {}\"", 0.35 * (i % 3), 0.45 * ((i / 3) % 2), 1.3 + 1.6 * (i / 6));
        std::string copy = replace_all(body, "name=\"", "name=\"" + prefix);
        copy.replace(copy.find("pos=\"0 0 1.3\""), std::string("pos=\"0 0 1.3\"").size(), pos);
        bodies += copy;
        contact += replace_all(replace_all(excludes, "body1=\"", "body1=\"" + prefix), "body2=\"", "body2=\"" + prefix);
    }
    return fixture.substr(0, fixture.find("<worldbody>")) + "<worldbody><geom name=\"floor\" type=\"plane\" size=\"0 0 0.1\"/>" +
           bodies + "</worldbody><contact>" + contact + "</contact></mujoco>";
}

/// The sample humanoid's "test" key frame positions.
std::vector<double> sample_rest_pose(const std::string& fixture) {
    std::istringstream text(between(fixture, "<key name=\"test\" qpos=\"", "\""));
    std::vector<double> qpos;
    for (double q = 0.0; text >> q;) qpos.push_back(q);
    return qpos;
}

/// The sample humanoid 100 times, lying as in its "test" key frame: a block
/// close enough to touch and rows apart. Each copy's names are prefixed; the
/// motors, which rest at zero, are left out.
std::string sample_crowd() {
    const std::string fixture = sample_humanoid();
    const std::string worldbody = between(fixture, "<worldbody>", "</worldbody>");
    const std::string body = worldbody.substr(worldbody.find("<body"));
    const std::vector<double> rest = sample_rest_pose(fixture);
    std::string bodies;
    std::string qpos;
    int copies = 0;
    const auto add = [&](double dx, double dy) {
        bodies += replace_all(body, "name=\"", fmt::format("name=\"c{}_", copies++));
        std::vector<double> pose = rest;
        pose[0] += dx;
        pose[1] += dy;
        for (const double q : pose) qpos += fmt::format(" {}", q);
    };
    for (int i = 0; i < kCrowdBlock * kCrowdBlock; ++i) {
        add(kBlockPitchX * (i % kCrowdBlock), kBlockPitchY * (i / kCrowdBlock));
    }
    for (int i = 0; i < kCrowdApart; ++i) add(kApartPitch * (i % 6), -kApartPitch * (1 + i / 6));
    return fixture.substr(0, fixture.find("<worldbody>")) +
           "<worldbody><geom name=\"floor\" size=\"0 0 .05\" type=\"plane\" condim=\"3\"/>" + bodies +
           "</worldbody><keyframe><key name=\"test\" qpos=\"" + qpos + "\"/></keyframe></mujoco>";
}

/// A planar biped: torso on two slides and a hinge, two legs of thigh, leg
/// and foot.
constexpr const char* kWalker = R"(<mujoco model="walker">
  <option timestep="0.0025"/>
  <default>
    <joint damping="0.1" armature="0.01" limited="true"/>
    <geom type="capsule" density="1000" friction="0.7 0.1 0.1"/>
  </default>
  <worldbody>
    <geom name="floor" type="plane" size="0 0 0.1"/>
    <body name="torso" pos="0 0 1.3">
      <joint name="rootz" type="slide" axis="0 0 1" limited="false" damping="0"/>
      <joint name="rootx" type="slide" axis="1 0 0" limited="false" damping="0"/>
      <joint name="rooty" type="hinge" axis="0 1 0" limited="false" damping="0"/>
      <geom name="torso" fromto="0 0 -0.3 0 0 0.3" size="0.07"/>
      <body name="right_thigh" pos="0 -0.05 -0.3">
        <joint name="right_hip" axis="0 -1 0" range="-20 100"/>
        <geom name="right_thigh" fromto="0 0 0 0 0 -0.45" size="0.05"/>
        <body name="right_leg" pos="0 0 -0.45">
          <joint name="right_knee" axis="0 -1 0" range="-150 0"/>
          <geom name="right_leg" fromto="0 0 0 0 0 -0.5" size="0.04"/>
          <body name="right_foot" pos="0 0 -0.5">
            <joint name="right_ankle" axis="0 -1 0" range="-45 45"/>
            <geom name="right_foot" fromto="-0.05 0 0 0.15 0 0" size="0.06"/>
          </body>
        </body>
      </body>
      <body name="left_thigh" pos="0 0.05 -0.3">
        <joint name="left_hip" axis="0 -1 0" range="-20 100"/>
        <geom name="left_thigh" fromto="0 0 0 0 0 -0.45" size="0.05"/>
        <body name="left_leg" pos="0 0 -0.45">
          <joint name="left_knee" axis="0 -1 0" range="-150 0"/>
          <geom name="left_leg" fromto="0 0 0 0 0 -0.5" size="0.04"/>
          <body name="left_foot" pos="0 0 -0.5">
            <joint name="left_ankle" axis="0 -1 0" range="-45 45"/>
            <geom name="left_foot" fromto="-0.05 0 0 0.15 0 0" size="0.06"/>
          </body>
        </body>
      </body>
    </body>
  </worldbody>
</mujoco>)";

/// A planar runner: a long torso with a head on two slides and a hinge, a
/// back and a front leg of thigh, shin and foot.
constexpr const char* kCheetah = R"(<mujoco model="cheetah">
  <option timestep="0.01"/>
  <default>
    <joint damping="1" armature="0.1" limited="true"/>
    <geom type="capsule" density="1000" friction="0.4 0.1 0.1"/>
  </default>
  <worldbody>
    <geom name="floor" type="plane" size="0 0 0.1"/>
    <body name="torso" pos="0 0 0.7">
      <joint name="rootx" type="slide" axis="1 0 0" limited="false" damping="0" armature="0"/>
      <joint name="rootz" type="slide" axis="0 0 1" limited="false" damping="0" armature="0"/>
      <joint name="rooty" type="hinge" axis="0 1 0" limited="false" damping="0" armature="0"/>
      <geom name="torso" fromto="-0.5 0 0 0.5 0 0" size="0.046"/>
      <geom name="head" pos="0.6 0 0.1" euler="0 50 0" fromto="0 0 -0.15 0 0 0.15" size="0.046"/>
      <body name="bthigh" pos="-0.5 0 0">
        <joint name="bthigh" axis="0 1 0" range="-30 60"/>
        <geom name="bthigh" fromto="0 0 0 0.1 0 -0.29" size="0.046"/>
        <body name="bshin" pos="0.1 0 -0.29">
          <joint name="bshin" axis="0 1 0" range="-45 45"/>
          <geom name="bshin" fromto="0 0 0 -0.14 0 -0.28" size="0.046"/>
          <body name="bfoot" pos="-0.14 0 -0.28">
            <joint name="bfoot" axis="0 1 0" range="-45 45"/>
            <geom name="bfoot" fromto="0 0 0 0.03 0 -0.19" size="0.046"/>
          </body>
        </body>
      </body>
      <body name="fthigh" pos="0.5 0 0">
        <joint name="fthigh" axis="0 1 0" range="-60 40"/>
        <geom name="fthigh" fromto="0 0 0 -0.07 0 -0.26" size="0.046"/>
        <body name="fshin" pos="-0.07 0 -0.26">
          <joint name="fshin" axis="0 1 0" range="-70 50"/>
          <geom name="fshin" fromto="0 0 0 0.07 0 -0.21" size="0.046"/>
          <body name="ffoot" pos="0.07 0 -0.21">
            <joint name="ffoot" axis="0 1 0" range="-30 30"/>
            <geom name="ffoot" fromto="0 0 0 0 0 -0.14" size="0.046"/>
          </body>
        </body>
      </body>
    </body>
  </worldbody>
</mujoco>)";

/// `count` free boxes of 0.1 m resting on the floor in rows of ten, 0.3 m
/// apart: each touches only the floor, with four contacts.
std::string boxes_on_floor(int count) {
    std::string bodies;
    for (int i = 0; i < count; ++i) {
        bodies += fmt::format(R"(<body pos="{} {} 0.1"><freejoint/><geom type="box" size="0.1 0.1 0.1"/></body>)",
                              0.3 * (i % 10), 0.3 * (i / 10));
    }
    return R"(<mujoco model="boxes"><worldbody><geom name="floor" type="plane" size="0 0 0.1"/>)" + bodies +
           "</worldbody></mujoco>";
}

/// The demo's strider, with friction loss 0.2 on its hinges when
/// `friction_loss`, from a copy of its scene (the meshes beside it).
rc::model::Model strider(bool friction_loss) {
    namespace fs = std::filesystem;
    // A copy of this run's own: runs side by side each load their own.
    const vorrik_utils::testing::ScratchDirectory copy;
    fs::copy(fs::path(STRIDER_SCENE_DIR), copy.path(), fs::copy_options::recursive);
    const fs::path urdf = copy / "strider" / "strider.urdf";
    std::ifstream in(urdf);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    const std::string dynamics = friction_loss ? "<dynamics damping=\"0.2\" friction=\"0.2\"/>" : "<dynamics damping=\"0.2\"/>";
    std::ofstream(urdf) << replace_all(text.str(), "<dynamics damping=\"0.2\"/>", dynamics);
    return rararerud::loader::SceneLoaderFromFile{copy / "strider.json"}.try_load();
}

rc::model::Model load(ModelId id, Start start) {
    switch (id) {
        case kSampleHumanoid:
            if (start != Start::kUpright) return rararerud::loader::load_mjcf_str(sample_humanoid());
            return rararerud::loader::load_mjcf_str(
                replace_all(sample_humanoid(), "pos=\"0 0 1.5\" childclass", "pos=\"0 0 2.5\" childclass"));
        case kCrowd:
            return rararerud::loader::load_mjcf_str(sample_crowd());
        case kHumanoid:
            return rararerud::loader::load_mjcf_str(read_fixture("humanoid.xml"));
        case kHumanoidFrictionLoss:
            return rararerud::loader::load_mjcf_str(replace_all(
                read_fixture("humanoid.xml"), "<joint damping=\"1\"", "<joint frictionloss=\"0.5\" damping=\"1\""));
        case kLyingStrider:
        case kLyingStriderNoFrictionLoss:
            return strider(id == kLyingStrider);
        case kWalkerModel:
            return rararerud::loader::load_mjcf_str(kWalker);
        case kCheetahModel:
            return rararerud::loader::load_mjcf_str(kCheetah);
        case kOneBox:
            return rararerud::loader::load_mjcf_str(boxes_on_floor(1));
        case kTenBoxes:
            return rararerud::loader::load_mjcf_str(boxes_on_floor(10));
        case kHundredBoxes:
            return rararerud::loader::load_mjcf_str(boxes_on_floor(100));
        case kPile:
            break;
    }
    return rararerud::loader::load_mjcf_str(humanoid_pile());
}

void set_report(rc::model::Model& model, bool on) {
    model.components_mut().get_mut<rc::pipeline::constraints::ConstraintsReportModel>().flag = on ? 1 : 0;
}

std::size_t contacts_of(const rc::data::InstanceState& world) {
    const auto* data = world.components.find<rararerud_collision::low::data::ContactData>();
    return data == nullptr ? 0 : data->set.contacts.size();
}

/// A model on one solver, with or without contacts, and its world as `start`
/// says. The world refers to the model, so a case never moves.
struct ModelCase {
    ModelCase(ModelId id, std::int64_t solver, bool contacts, Start start) : model(load(id, start)) {
        auto& options = model.components_mut().get_mut<rc::model::options::Options>();
        options.solver_type = static_cast<std::uint8_t>(solver);
        options.disable_contacts = !contacts;
        settled = rararerud_hl::data::make_data(model);
        const auto& frames = model.components().get<rararerud_hl::model::keyframe::KeyFrames>();
        const auto key = [&](const char* name) { return frames.keyframes.at(frames.names.at(name)); };
        if (id == kHumanoid || id == kHumanoidFrictionLoss) {
            auto frame = key(start == Start::kDropped ? "test" : "stand");
            if (start != Start::kSettled) frame.dof_pos.at(2) += kDropHeight;
            rararerud::simulator::set_keyframe(model, settled, frame);
        }
        if ((id == kSampleHumanoid && start != Start::kUpright) || id == kCrowd) {
            rararerud::simulator::set_keyframe(model, settled, key("test"));
        }
        if (id == kLyingStrider || id == kLyingStriderNoFrictionLoss) {
            rararerud::simulator::set_keyframe(model, settled, key("stance"));
        }
        if (start == Start::kDropped) return;
        if (start == Start::kUpright) {
            rc::data::InstanceState next = settled;
            for (rararerud::simulator::step(model, next); contacts_of(next) == 0;
                 rararerud::simulator::step(model, next)) {
                settled = next;
            }
            return;
        }
        for (int n = 0; n < kSettleSteps; ++n) rararerud::simulator::step(model, settled);
    }

    rc::model::Model model;
    rc::data::InstanceState settled;
};

ModelCase& model_case(benchmark::State& state, Start start = Start::kSettled) {
    static std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t, Start>, std::unique_ptr<ModelCase>> cases;
    const auto key = std::make_tuple(state.range(0), state.range(1), state.range(2), start);
    std::unique_ptr<ModelCase>& slot = cases[key];
    if (!slot) {
        slot = std::make_unique<ModelCase>(static_cast<ModelId>(std::get<0>(key)), state.range(1), state.range(2) != 0,
                                           start);
    }
    return *slot;
}

/// The time per step of a one-world case, `steps` world steps an iteration.
void report_step_time(benchmark::State& state, double steps = 1.0) {
    state.counters["us_per_step"] = benchmark::Counter(1e-6 * steps * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// Counts `count` steps of `world` with the solve report on (after `skip`
/// uncounted ones): the sweeps or iterations, the contacts and the islands
/// per step, and the steps at the cap.
void count_steps(benchmark::State& state, ModelCase& c, rc::data::InstanceState& world, rc::data::PipelineData& scratch,
                 int skip, int count) {
    set_report(c.model, true);
    const std::uint64_t cap = c.model.components().get<rc::model::options::Options>().max_iterations;
    double iterations = 0.0, contacts = 0.0, islands = 0.0, at_cap = 0.0;
    bench::StopCounts stops;
    for (int n = 0; n < skip + count; ++n) {
        rararerud::simulator::step_with(c.model, world, scratch);
        if (n < skip) continue;
        const auto& report = world.components.get<rc::algorithm::impulse_method::SolveConstraintsReport>();
        iterations += static_cast<double>(report.max_unilateral_iter);
        at_cap += report.max_unilateral_iter == cap ? 1.0 : 0.0;
        islands += static_cast<double>(report.num_islands);
        stops.add(report);
        contacts += static_cast<double>(contacts_of(world));
    }
    set_report(c.model, false);
    state.counters["iterations"] = iterations / count;
    state.counters["contacts"] = contacts / count;
    state.counters["islands"] = islands / count;
    state.counters["cap_steps"] = at_cap;
    stops.report(state, count);
}

void BM_OneWorld(benchmark::State& state) {
    ModelCase& c = model_case(state);
    rc::data::InstanceState world = c.settled;
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), c.model);
    const auto step = [&] { rararerud::simulator::step_with(c.model, world, *scratch); };
    count_steps(state, c, world, *scratch, 0, kCountSteps);
    bench::report_allocations(state, step);
    std::int64_t since_settled = 0;
    for (auto _ : state) {
        step();
        if (++since_settled == kRestartSteps) {
            state.PauseTiming();
            world = c.settled;
            since_settled = 0;
            state.ResumeTiming();
        }
    }
    report_step_time(state);
}

/// The humanoid fixture dropped from 1 m above its lying pose: the counts
/// are of its landing, the time of whole drops.
void BM_Landing(benchmark::State& state) {
    ModelCase& c = model_case(state, Start::kDropped);
    rc::data::InstanceState world = c.settled;
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), c.model);
    count_steps(state, c, world, *scratch, kLandingFrom, kDropSteps - kLandingFrom);
    world = c.settled;
    int since = 0;
    for (auto _ : state) {
        if (since == kDropSteps) {
            world = c.settled;
            since = 0;
        }
        rararerud::simulator::step_with(c.model, world, *scratch);
        ++since;
    }
    report_step_time(state);
}

/// A humanoid dropped standing from 1 m onto its feet: counted and timed
/// from its first contact over the 500 steps after, restarting there.
void BM_Upright(benchmark::State& state) {
    ModelCase& c = model_case(state, Start::kUpright);
    rc::data::InstanceState world = c.settled;
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), c.model);
    constexpr int kSteps = kUprightSteps + 1;
    count_steps(state, c, world, *scratch, 0, kSteps);
    world = c.settled;
    int since = 0;
    for (auto _ : state) {
        if (since == kSteps) {
            state.PauseTiming();
            world = c.settled;
            since = 0;
            state.ResumeTiming();
        }
        rararerud::simulator::step_with(c.model, world, *scratch);
        ++since;
    }
    report_step_time(state);
}

/// Worlds per chunk of a batch: a worker whose share is held up (a machine
/// other work shares) leaves chunks for the others to take; one chunk per
/// worker made a batch wait for the slowest worker whole.
constexpr std::size_t kBatchGrain = 16;

/// Where the calls of a batch spend their time, from each world's step timed
/// by the worker that steps it (each world's slot written by that worker
/// only).
struct BatchTimes {
    double cpu_us_per_world_step = 0.0;  // CPU time of the steps alone
    double running = 0.0;                // the steps' CPU time over their wall time: the share a CPU ran them
    double join_ms = 0.0;                // from a call's start to a worker's first world, mean over workers
    double tail_ms = 0.0;                // from a worker's last world to the call's last, mean over workers
};

BatchTimes time_batch(const ModelCase& c, std::vector<rc::data::InstanceState>& worlds, int calls) {
    using Clock = std::chrono::steady_clock;
    struct Timed {
        Clock::time_point start;
        Clock::time_point end;
        std::int64_t cpu_ns = 0;
        int worker = 0;
    };
    const auto& graph = c.model.components().get<rararerud_hl::pipeline::Pipelines>().step;
    const std::size_t workers = vorrik_utils::thread_pool::native::thread_pool().num_threads();
    std::vector<Timed> timed(worlds.size());
    std::vector<Clock::time_point> first(workers);
    std::vector<Clock::time_point> last(workers);
    std::vector<bool> joined(workers);
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    BatchTimes times;
    double wall_ms = 0.0;
    double cpu_ns = 0.0;
    std::size_t worker_calls = 0;
    for (int call = 0; call < calls; ++call) {
        const Clock::time_point start = Clock::now();
        rc::step::for_each_world(c.model, worlds.size(), kBatchGrain,
                                 [&](std::size_t w, rc::data::PipelineData& scratch,
                                     rc::algorithm::impulse_method::SolverBackend backend) {
                                     Timed& t = timed[w];
                                     t.worker = std::max(tbb::this_task_arena::current_thread_index(), 0);
                                     t.start = Clock::now();
                                     const std::int64_t cpu_start = bench::thread_cpu_ns();
                                     rc::step::step_world(graph, c.model, worlds[w], scratch, w, backend);
                                     t.cpu_ns = bench::thread_cpu_ns() - cpu_start;
                                     t.end = Clock::now();
                                 });
        std::fill(joined.begin(), joined.end(), false);
        Clock::time_point end = start;
        for (const Timed& t : timed) {
            const auto k = static_cast<std::size_t>(t.worker) % workers;
            if (!joined[k] || t.start < first[k]) first[k] = t.start;
            if (!joined[k] || t.end > last[k]) last[k] = t.end;
            joined[k] = true;
            end = std::max(end, t.end);
            wall_ms += ms(t.end - t.start);
            cpu_ns += static_cast<double>(t.cpu_ns);
        }
        for (std::size_t k = 0; k < workers; ++k) {
            if (!joined[k]) continue;
            ++worker_calls;
            times.join_ms += ms(first[k] - start);
            times.tail_ms += ms(end - last[k]);
        }
    }
    const double world_steps = static_cast<double>(calls) * static_cast<double>(worlds.size());
    times.cpu_us_per_world_step = 1e-3 * cpu_ns / world_steps;
    times.running = 1e-6 * cpu_ns / wall_ms;
    times.join_ms /= static_cast<double>(worker_calls);
    times.tail_ms /= static_cast<double>(worker_calls);
    return times;
}

/// Copies of the settled world stepped once each on the shared pool; then
/// where a call's time goes (`BatchTimes`) and the workers that took part.
void batch(benchmark::State& state, std::size_t count) {
    ModelCase& c = model_case(state);
    std::vector<rc::data::InstanceState> worlds(count, c.settled);
    const auto& graph = c.model.components().get<rararerud_hl::pipeline::Pipelines>().step;
    for (auto _ : state) rc::step::step_batch(graph, c.model, worlds, kBatchGrain);
    state.counters["us_per_world_step"] = benchmark::Counter(
        1e-6 * static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    constexpr int kTimedCalls = 20;
    const BatchTimes times = time_batch(c, worlds, kTimedCalls);
    state.counters["cpu_us_per_world_step"] = times.cpu_us_per_world_step;
    state.counters["running"] = times.running;
    state.counters["join_ms"] = times.join_ms;
    state.counters["tail_ms"] = times.tail_ms;
    state.counters["threads"] = static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads());
}

/// 1,024 copies of the settled world stepped once each on the shared pool.
void BM_Batch(benchmark::State& state) { batch(state, 1024); }

/// 4,096 copies on the shared pool: against as many single-world processes
/// as the pool has threads (bench/mjcf_models_ceiling.sh).
void BM_BigBatch(benchmark::State& state) { batch(state, 4096); }

/// The same on a pool of as many workers, none pinned. It builds the
/// process's pool, so it runs alone (filter it).
void BM_BigBatchUnpinned(benchmark::State& state) {
    if (!bench::unpinned_pool()) {
        state.SkipWithError("the shared pool was built before: run this benchmark alone");
        return;
    }
    batch(state, 4096);
}

/// 64 to 16,384 copies on the shared pool: whether a world step costs more
/// as the batch's states outgrow the caches (bench/mjcf_models_ceiling.sh
/// sets the curve beside as many single-world processes as the pool has
/// threads).
void BM_BatchCurve(benchmark::State& state) { batch(state, static_cast<std::size_t>(state.range(3))); }

/// Copies of the settled world stepped once each on this thread with one
/// scratch: each world's state arrives cold.
void BM_OneThreadManyWorlds(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(3));
    ModelCase& c = model_case(state);
    std::vector<rc::data::InstanceState> worlds(count, c.settled);
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), c.model);
    for (auto _ : state) {
        for (auto& world : worlds) rararerud::simulator::step_with(c.model, world, *scratch);
    }
    state.counters["us_per_world_step"] = benchmark::Counter(
        1e-6 * static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void single_models(benchmark::internal::Benchmark* b) {
    b->ArgNames({"model", "solver", "contacts"});
    for (const std::int64_t model : {kHumanoid, kWalkerModel, kCheetahModel}) {
        for (const std::int64_t solver : {kPgs, kNewton}) {
            for (const std::int64_t contacts : {1, 0}) b->Args({model, solver, contacts});
        }
    }
    for (const std::int64_t solver : {kPgs, kNewton}) b->Args({kPile, solver, 1});
    for (const std::int64_t boxes : {kOneBox, kTenBoxes, kHundredBoxes}) {
        for (const std::int64_t solver : {kPgs, kNewton}) b->Args({boxes, solver, 1});
    }
    for (const std::int64_t model :
         {kHumanoidFrictionLoss, kLyingStrider, kLyingStriderNoFrictionLoss, kSampleHumanoid, kCrowd}) {
        for (const std::int64_t solver : {kPgs, kNewton}) b->Args({model, solver, 1});
    }
}

void batch_models(benchmark::internal::Benchmark* b) {
    b->ArgNames({"model", "solver", "contacts"});
    for (const std::int64_t model : {kHumanoid, kWalkerModel, kCheetahModel}) {
        for (const std::int64_t solver : {kPgs, kNewton}) b->Args({model, solver, 1});
    }
    b->Args({kHumanoid, kPgs, 0});
}

}  // namespace

BENCHMARK(BM_OneWorld)->Apply(single_models)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Landing)
    ->ArgNames({"model", "solver", "contacts"})
    ->Args({kHumanoid, kPgs, 1})
    ->Args({kHumanoid, kNewton, 1})
    ->Args({kHumanoidFrictionLoss, kPgs, 1})
    ->Args({kHumanoidFrictionLoss, kNewton, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Upright)
    ->ArgNames({"model", "solver", "contacts"})
    ->Args({kHumanoid, kPgs, 1})
    ->Args({kHumanoid, kNewton, 1})
    ->Args({kSampleHumanoid, kPgs, 1})
    ->Args({kSampleHumanoid, kNewton, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Batch)->Apply(batch_models)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigBatch)
    ->ArgNames({"model", "solver", "contacts"})
    ->Args({kHumanoid, kPgs, 1})
    ->Args({kHumanoid, kNewton, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigBatchUnpinned)
    ->ArgNames({"model", "solver", "contacts"})
    ->Args({kHumanoid, kPgs, 1})
    ->Args({kHumanoid, kNewton, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchCurve)
    ->ArgNames({"model", "solver", "contacts", "worlds"})
    ->ArgsProduct({{kHumanoid}, {kPgs, kNewton}, {1}, {64, 256, 1024, 4096, 16384}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneThreadManyWorlds)
    ->ArgNames({"model", "solver", "contacts", "worlds"})
    ->ArgsProduct({{kHumanoid}, {kPgs, kNewton}, {1}, {64, 4096, 16384}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
