/*
 * Checks how a step's scratch is taken from a pool, reused and prepared again for another model. A
 * taken handle gives its object back when it is destroyed, so the helpers take, use and drop one
 * within a single call, and the tests build a history out of such calls. Entries stay in the
 * object between takes, and a take for a model of another identity prepares them anew. The last
 * test sends the same scratch through a compute graph.
 */
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pipeline_data_test {

// Records every preparation and the identity it was prepared for.
struct Prepared {
    std::vector<std::uint64_t> for_models;
    // Appends instead of overwriting, so the order and number of preparations can be compared, not
    // just the latest identity.
    void prepare_for_model(const rararerud_core::model::Model& model) {
        for_models.push_back(model.components().get<rararerud_core::model::ModelUid>().value);
    }
};

// Has no prepare_for_model, so its buffer simply carries over from one take to the next.
struct Plain {
    std::vector<int> buffer;
};

struct Steps {
    int count = 0;
};

struct CountStep {
    void run(rararerud_core::graph::StepContext ctx) const {
        // Must come before the access below: a new scratch has no entries. On later runs it keeps
        // the buffer already there.
        ctx.pipeline.ensure<Plain>();
        ctx.pipeline.entries.get_mut<Plain>().buffer.push_back(1);
        ctx.state.components.get_mut<Steps>().count += 1;
    }
};

}  // namespace pipeline_data_test

namespace {

using namespace pipeline_data_test;
using rararerud_core::data::InstanceState;
using rararerud_core::data::PipelineData;
using rararerud_core::model::Model;
using rararerud_core::model::ModelUid;
using vorrik_utils::mem::ObjectPools;
using test_support::panic_message;

std::uint64_t uid_of(const Model& model) { return model.components().get<ModelUid>().value; }

// One step's use of the scratch: take, make sure `Prepared` exists, give back.
void step(ObjectPools& pools, const Model& model) {
    auto scratch = PipelineData::take(pools, model);
    scratch->ensure<Prepared>();
}

// The identities the pooled `Prepared` entry was prepared for so far.
std::vector<std::uint64_t> preparations(ObjectPools& pools, const Model& model) {
    // Reading is a take too. Callers pass the model of the last step, since another identity would
    // add a record of its own.
    auto scratch = PipelineData::take(pools, model);
    return scratch->entries.get<Prepared>().for_models;
}

TEST(PipelineData, FirstTakeMakesAnEmptyObjectForTheModel) {
    ObjectPools pools;
    const Model model = Model::make_default();
    auto scratch = PipelineData::take(pools, model);
    EXPECT_TRUE(scratch->entries.empty());
    EXPECT_EQ(scratch->model_uid(), uid_of(model));
}

TEST(PipelineData, ModelWithoutIdentityStops) {
    ObjectPools pools;
    EXPECT_EQ(panic_message([&] { (void)PipelineData::take(pools, Model()); }),
              R"(Data not found: "rararerud_core::model::ModelUid")");
}

TEST(PipelineData, EntriesArePreparedOnlyWhenTheModelIdentityChanges) {
    ObjectPools pools;
    const Model a = Model::make_default();
    const Model b = Model::make_default();
    step(pools, a);  // created during the step: not prepared
    step(pools, a);
    step(pools, b);
    step(pools, a);
    // Four steps leave two records: the first creates the entry, the second repeats a, and only
    // the switches to b and back to a prepare it.
    EXPECT_EQ(preparations(pools, a), (std::vector<std::uint64_t>{uid_of(b), uid_of(a)}));
}

TEST(PipelineData, AModelAndItsCloneAlternatelyPrepareEveryStep) {
    ObjectPools pools;
    const Model model = Model::make_default();
    const Model copy = model.clone();
    step(pools, model);
    step(pools, copy);
    step(pools, model);
    step(pools, copy);
    // A clone has an identity of its own, so after the creating step each of the three others is a
    // switch.
    EXPECT_EQ(preparations(pools, copy),
              (std::vector<std::uint64_t>{uid_of(copy), uid_of(model), uid_of(copy)}));
}

TEST(PipelineData, TwoTakesAreTwoObjectsAndTheLastGivenBackComesFirst) {
    ObjectPools pools;
    const Model model = Model::make_default();
    std::optional first{PipelineData::take(pools, model)};
    std::optional second{PipelineData::take(pools, model)};
    PipelineData* first_object = &**first;
    ASSERT_NE(first_object, &**second);
    // Given back before first, so that first is the latest return and the next take must yield its
    // object.
    second.reset();
    first.reset();
    EXPECT_EQ(&*PipelineData::take(pools, model), first_object);
}

TEST(PipelineData, EnsureKeepsAPresentEntry) {
    ObjectPools pools;
    const Model model = Model::make_default();
    auto scratch = PipelineData::take(pools, model);
    scratch->ensure<Plain>();
    scratch->entries.get_mut<Plain>().buffer = {1, 2};
    scratch->ensure<Plain>();
    EXPECT_EQ(scratch->entries.get<Plain>().buffer, (std::vector<int>{1, 2}));
    EXPECT_EQ(scratch->entries.size(), 1u);
}

TEST(PipelineData, StagesReachModelStateAndScratchThroughTheStepContext) {
    ObjectPools pools;
    const Model model = Model::make_default();
    InstanceState world;
    world.components.insert(Steps{});
    rararerud_core::graph::ComputeGraph<rararerud_core::graph::StepContext> graph;
    graph.add(CountStep{});
    graph.compile();
    for (int i = 0; i < 3; ++i) {
        // Declared inside the loop so that each pass gives the object back; the next pass gets it
        // again, and the buffer grows to three.
        auto scratch = PipelineData::take(pools, model);
        graph.run({model, world, *scratch});
    }
    EXPECT_EQ(world.components.get<Steps>().count, 3);
    auto scratch = PipelineData::take(pools, model);
    EXPECT_EQ(scratch->entries.get<Plain>().buffer.size(), 3u);
}

}  // namespace
