// Every record and enumeration a World can hold goes into its Python storage
// and back unchanged: the record's default, and records with every field set
// away from its default, data enumerations in each of their variants.

#include "round_trip_samples.hpp"

#include "tarquen_scene_descriptor/python/register.hpp"
#include "tarquen_scene_descriptor/world.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <string>
#include <vector>

namespace tarquen_scene_descriptor::pybindings::round_trip {

namespace {

struct RoundTrip {
    std::vector<std::string> visited;
    std::vector<std::string> changed;

    template <class T>
    void operator()() {
        visited.push_back(name_of<T>());
        for (std::string& name : round_trip_changes<T>()) changed.push_back(std::move(name));
    }
};

TEST(DraftRoundTrip, EveryRecordAndEnumerationComesBackUnchanged) {
    py::scoped_interpreter interpreter;
    py::module_ scope = py::module_::import("types").attr("ModuleType")("drafts");
    register_classes(scope);
    RoundTrip round_trip;
    walk_types<World>(round_trip);
    walk_types<sensor::LidarReturns>(round_trip);
    EXPECT_EQ(round_trip.changed, std::vector<std::string>{});
    // Every class of the submodule but `IntegratorMethod`, which no record
    // holds, plus the unlisted ones (`TendonSet`, `Extension`, ...).
    EXPECT_GE(round_trip.visited.size(), 113u);
    EXPECT_EQ(round_trip.visited.back(), "LidarReturns");
}

TEST(DraftRoundTrip, SamplesDifferFromTheDefaults) {
    // Otherwise the round trip above would only show defaults surviving.
    EXPECT_FALSE(same(sample<World>(0, 0), World{}));
    EXPECT_FALSE(same(sample<visual::Camera>(0, 0), visual::Camera{}));
    EXPECT_FALSE(same(sample<sensor::LidarPattern>(1, 0), sensor::LidarPattern{}));
}

}  // namespace
}  // namespace tarquen_scene_descriptor::pybindings::round_trip
