#pragma once

// A build context over an empty model, the default graphs and a world.

#include <rararerud_hl/tsd2model.hpp>

#include <utility>

namespace rararerud_hl::testing {

struct BuildFixture {
    explicit BuildFixture(tarquen_scene_descriptor::World scene = {}) : world(std::move(scene)) {}

    tarquen_scene_descriptor::World world;
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    pipeline::PipelineBuilder pipelines;
    tsd2model::BuildContext context{{}, model, pipelines, world};
};

}  // namespace rararerud_hl::testing
