/*
 * Runs mesh loading, canonicalizing, SDF building and convex decomposition under a stop request
 * that is already set, and expects an exception from each. The parameter of the suite is a name
 * with a callable; one test body runs that callable twice, first inside an InterruptScope and then
 * after the scope has ended. The last test checks the helper that long loops call with their item
 * index.
 */
#include "support.hpp"

#include "test_support/mesh_files.hpp"
#include "test_support/solid_meshes.hpp"

#include <rararerud/asset/meshes.hpp>
#include <rararerud_coacd/inner.hpp>
#include <rararerud_mesh_cooking/toolkit/canonicalize.hpp>
#include <rararerud_sdf_cooking/builder.hpp>
#include <vorrik_utils/interrupt.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>

namespace rararerud {
namespace {

namespace assets = tarquen_scene_descriptor::assets;
namespace mesh_files = common_compiler::test;

struct StageCase {
    const char* name;
    std::function<void()> work;
};

// GoogleTest finds this overload through the argument's namespace and uses it when it prints the
// parameter; a struct holding a std::function would otherwise show up as raw bytes.
void PrintTo(const StageCase& stage, std::ostream* out) { *out << stage.name; }

class LongMeshWork : public ::testing::TestWithParam<StageCase> {};

// Each stage of a mesh-heavy load stops at a pending request instead of
// running to its end, and runs as before without one.
TEST_P(LongMeshWork, StopsAtAPendingRequest) {
    {
        // The flag is declared before the scope that refers to it, so it is destroyed after it.
        // The inner block ends the scope before the second run, which has to see no request.
        const std::atomic<bool> stop{true};
        const vorrik_utils::InterruptScope scope(stop);
        EXPECT_THROW(GetParam().work(), vorrik_utils::Interrupted);
    }
    EXPECT_NO_THROW(GetParam().work()) << "no scope, no stop";
}

assets::MeshData unit_box() { return rararerud_coacd::testing::box(1, 1, 1); }

INSTANTIATE_TEST_SUITE_P(
    Stages, LongMeshWork,
    ::testing::Values(
        StageCase{"BinaryStl",
                  [] { common_compiler::VorrikMeshLoader{}.read_buf(mesh_files::stl_binary(mesh_files::unit_cube()), "a.stl"); }},
        StageCase{"AsciiStl",
                  [] {
                      // The file name is the same as in the binary case, so the two STL forms have
                      // to be told apart by their bytes.
                      common_compiler::VorrikMeshLoader{}.read_buf(
                          mesh_files::bytes_of(mesh_files::stl_ascii(mesh_files::unit_cube())), "a.stl");
                  }},
        StageCase{"Obj",
                  [] {
                      common_compiler::VorrikMeshLoader{}.read_buf(
                          mesh_files::bytes_of(mesh_files::obj_text(mesh_files::unit_cube(), false, false)), "a.obj");
                  }},
        StageCase{"MeshSet",
                  [] {
                      // The directory is made inside the callable, so both runs write the file
                      // afresh and remove nothing the other needs.
                      testing::ScratchDirectory dir;
                      dir.write("a.stl", std::string(mesh_files::stl_ascii(mesh_files::unit_cube())));
                      assets::MeshAsset mesh;
                      mesh.source.value = assets::MeshSource::Path{"a.stl", {}};
                      asset::TsdMeshesLoader{dir.path(), {{"a", mesh}}}.load_meshes();
                  }},
        StageCase{"Canonicalize", [] { rararerud_mesh_cooking::toolkit::canonicalize_mesh(unit_box()); }},
        StageCase{"SdfOctree", [] { rararerud_sdf_cooking::builder::build_sdf_octree_data(unit_box(), std::nullopt); }},
        StageCase{"Decomposition",
                  [] { rararerud_coacd::decompose_convex(rararerud_coacd::testing::u_prism(), {}); }}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

// Index 0 and 3 * kInterruptEvery throw, while 1 and kInterruptEvery - 1 pass although the request
// is pending throughout. A loop that starts at 0 therefore looks at the flag on its first item,
// and a short loop still notices a stop.
TEST(InterruptEvery, LooksOnceEveryFixedNumberOfItems) {
    const std::atomic<bool> stop{true};
    const vorrik_utils::InterruptScope scope(stop);
    EXPECT_THROW(vorrik_utils::check_interrupt_at(0), vorrik_utils::Interrupted);
    EXPECT_NO_THROW(vorrik_utils::check_interrupt_at(1));
    EXPECT_NO_THROW(vorrik_utils::check_interrupt_at(vorrik_utils::kInterruptEvery - 1));
    EXPECT_THROW(vorrik_utils::check_interrupt_at(3 * vorrik_utils::kInterruptEvery), vorrik_utils::Interrupted);
}

}  // namespace
}  // namespace rararerud
