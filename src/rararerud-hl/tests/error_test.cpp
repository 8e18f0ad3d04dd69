/*
 * Pins the message texts of CompileError: a table pairs case values with their text, and one loop
 * builds each error and compares what() with it.
 */
#include <rararerud_hl/error.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using rararerud_hl::error::CompileError;

TEST(CompileError, EveryCaseShowsItsFixedText) {
    // Names are quoted and escaped, so a quote inside a name gets a backslash, and a missing name
    // prints as <unnamed>. Floats print in short form: -1.5f as -1.5 and 0.0f as 0. InvalidInertia
    // takes the reason, link name, optional geometry and link index; when a geometry is given, it
    // comes before the link in the text. InvalidInput shows its text without a prefix.
    const std::vector<std::pair<CompileError::Case, std::string>> cases{
        {CompileError::AssetLoading{"Invalid extension: xyz"}, "Asset loading failed: Invalid extension: xyz"},
        {CompileError::MissingDependency{"a::B"}, "Missing required dependency: a::B"},
        {CompileError::MeshNotFound{"arm"}, "Mesh not found in assets: arm"},
        {CompileError::EmptyMesh{"unknown mesh"}, "Mesh has no vertices, cannot compute primitive shape: unknown mesh"},
        {CompileError::MeshCooking{"broken"}, "Mesh cooking failed: broken"},
        {CompileError::UnsupportedPrimitive{"Plane"}, "Unsupported primitive shape type: Plane"},
        {CompileError::InvalidSensor{"no site"}, "Invalid sensor configuration: no site"},
        {CompileError::NonPositiveMass{"arm", -1.5f}, "Dynamic link \"arm\" must have positive mass, got -1.5"},
        {CompileError::NonPositiveMass{std::nullopt, 0.0f}, "Dynamic link \"<unnamed>\" must have positive mass, got 0"},
        {CompileError::NonPositiveMass{"a\"b", std::numeric_limits<float>::quiet_NaN()},
         "Dynamic link \"a\\\"b\" must have positive mass, got NaN"},
        {CompileError::InvalidInertia{"non-positive mass -1", "leg", std::nullopt, 3},
         "Invalid inertia for Link at link index 3 (\"leg\"): non-positive mass -1"},
        {CompileError::InvalidInertia{"mass must be finite", std::nullopt, CompileError::GeometryRef{1, "foot"}, 4},
         "Invalid inertia for Geometry index 1 (\"foot\") on Link at link index 4 (\"<unnamed>\"): mass must be finite"},
        {CompileError::InvalidInput{"mesh source \"m\" references missing in-file meshes: {\"z\"}"},
         "mesh source \"m\" references missing in-file meshes: {\"z\"}"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(CompileError(value).what(), text);
}

}  // namespace
