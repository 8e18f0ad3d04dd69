/*
 * Checks that a solve can be written to a JSON file and that environment variables decide which
 * solves are. A configuration is read through a lookup function and selects by sequence number and
 * solver type. A dump is then made in two steps: prepare takes the inputs before the solve, and
 * finish adds the results and writes the file. The tests compare the document's text, the file's
 * name and permissions, and the handling of failures. The last one runs real solves in a child
 * process, because the process-wide settings are read only once.
 */
#include "../solver/island_fixture.hpp"

#include "rararerud_core/solver/dense.hpp"
#include "rararerud_core/solver/dump.hpp"
#include "rararerud_core/solver/primal_newton.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
namespace st = solver_test;
namespace sv = rararerud_core::solver;
using Json = nlohmann::ordered_json;

namespace {

sv::SolverDumpConfig config_of(const std::map<std::string, std::string>& env) {
    // A missing variable is reported as a null pointer, a set one as a pointer into the map. Those
    // pointers are valid only while the map lives, which covers this call.
    return sv::SolverDumpConfig::from_lookup([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

std::vector<std::uint64_t> selected(const sv::SolverDumpConfig& c, sv::SolverType type = sv::SolverType::Newton) {
    std::vector<std::uint64_t> out;
    // Probes the first eight numbers only, so a result of 0 to 7 means that no filter applies.
    for (std::uint64_t seq = 0; seq < 8; ++seq) {
        if (c.selects(seq, type)) out.push_back(seq);
    }
    return out;
}

// A fresh directory under the test temp directory.
fs::path scratch_dir(const std::string& name) {
    // The process id keeps test runs that overlap apart, and the child process of the last test
    // gets a directory of its own.
    const fs::path dir = fs::path(testing::TempDir()) / ("newton_dump_" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    // The directory is removed but not created again, so the code under test has to create it.
    return dir;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    // If the file cannot be opened, nothing is copied and the result is an empty string.
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    // A directory that was never created counts as empty.
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

// One contact (normal and friction row), one limit and one equality row over
// two mass groups.
st::IslandData dump_island() {
    // Mass blocks of two DOFs and one. The generator itself adds no rows, so the dump holds
    // exactly the three added here.
    st::IslandData d = st::random_island(21, {2, 1}, 0, 0, 0);
    // After the bounds come the position error -0.1, the added compliance 0.02, the bounciness 0.5
    // and the starting impulse 0.25. The document test reads them back under their own keys.
    d.add_unilateral({{0, 2}, {1.0f, -0.5f}}, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, -0.1f, 0.02f, 0.5f,
                     0.25f);
    d.add_unilateral({{1}, {1.0f}}, sv::UnilateralRowKind::coulomb_tangent(0, 0.75f), 0.0f, 0.0f, 0.0f, 0.02f);
    d.add_equality({{1, 2}, {1.0f, 1.0f}}, 0.125f, 0.05f, 0.5f);
    d.options = {.max_iterations = 30, .relaxation = 1.0f, .tolerance = 1e-6f, .solver_type = sv::SolverType::Newton};
    return d;
}

}  // namespace

TEST(SolverDumpConfig, VariablesSwitchTheirFiltersOrAreIgnored) {
    const std::string dir = "/tmp/x";
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<std::uint64_t> expected;
    };
    // A value that cannot be read switches its filter off instead of selecting nothing. A limit
    // may have a plus sign but no space or minus, and 18446744073709551616 is one more than 64
    // bits hold. List items are trimmed and bad ones skipped; if none is left, the filter is off.
    // Solver names ignore case. The limit bounds the sequence number, not the count of files: with
    // sequences 1 and 6 and limit 4, only 1 passes.
    const Case cases[] = {
        {"directory only", {{"RARARERUD_SOLVER_DUMP_DIR", dir}}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"no directory", {{"RARARERUD_SOLVER_DUMP_LIMIT", "3"}}, {}},
        {"limit 0", {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_LIMIT", "0"}}, {}},
        {"limit +3", {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_LIMIT", "+3"}}, {0, 1, 2}},
        {"limit with a space",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_LIMIT", " 3"}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"limit -1",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_LIMIT", "-1"}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"limit overflows",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_LIMIT", "18446744073709551616"}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"limit not text",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_LIMIT", "2\xff"}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"sequences", {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SEQUENCES", " 2 ,x,5"}}, {2, 5}},
        {"sequences all bad",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SEQUENCES", "x"}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"sequences and limit",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir},
          {"RARARERUD_SOLVER_DUMP_SEQUENCES", "1,6"},
          {"RARARERUD_SOLVER_DUMP_LIMIT", "4"}},
         {1}},
        {"solvers pgs", {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SOLVERS", "pgs"}}, {}},
        {"solvers NEWTON, pgs",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SOLVERS", "NEWTON, pgs"}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"solvers empty items",
         {{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SOLVERS", " , ,"}},
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // The default type is Newton, so a filter naming only PGS gives an empty list here.
        EXPECT_EQ(selected(config_of(c.env)), c.expected) << c.name;
    }
    EXPECT_EQ(config_of({{"RARARERUD_SOLVER_DUMP_DIR", dir}}).scene, "unknown");
    EXPECT_EQ(config_of({{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SCENE", "ant"}}).scene, "ant");
    // The byte c3 opens a two-byte UTF-8 character that never ends, so the name is not valid text
    // and the default is used.
    EXPECT_EQ(config_of({{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SCENE", "a\xc3"}}).scene,
              "unknown");
    // Without a directory dumping is off, and the scene name is not taken over either.
    EXPECT_EQ(config_of({{"RARARERUD_SOLVER_DUMP_SCENE", "ant"}}).scene, "unknown");
    const sv::SolverDumpConfig pgs =
        config_of({{"RARARERUD_SOLVER_DUMP_DIR", dir}, {"RARARERUD_SOLVER_DUMP_SOLVERS", "pgs"}});
    // The filter that rejected every Newton solve accepts all eight PGS ones.
    EXPECT_EQ(selected(pgs, sv::SolverType::PGS).size(), 8u);
}

TEST(SolverDump, FileHoldsTheSolvesInputOutputAndRowLabels) {
    // Two missing levels, so the parents have to be created as well.
    const fs::path dir = scratch_dir("document") / "nested" / "deeper";
    const sv::SolverDumpConfig config =
        config_of({{"RARARERUD_SOLVER_DUMP_DIR", dir.string()}, {"RARARERUD_SOLVER_DUMP_SCENE", "bench"}});
    st::IslandData d = dump_island();
    // The velocity bias in the document is worked out from this starting velocity, not from
    // v_free.
    const std::vector<float> v0 = d.v;
    sv::ImpulseDynamicSystem system = d.system(vorrik_utils::mem::mem_pool());
    // JSON has no NaN, so the second entry must be written as null and the document must still
    // parse.
    const std::vector<float> v_free{0.5f, std::numeric_limits<float>::quiet_NaN(), 0.1f};
    const sv::SolverDumpInput input{
        .backend = "primal_newton",
        .options = d.options,
        .v_free = v_free,
        .v = d.v,
        .dt = d.dt,
        .damped_h = {d.mass, d.block_rows, d.block_elements, d.row_to_block},
        .elimination_parents = d.parents,
        .constraints = &*system.constraints,
        .lambda = d.lambda,
        .eq_lambda = d.eq_lambda,
    };
    std::optional<sv::SolverDump> dump = sv::prepare_solver_dump(config, 42, input);
    ASSERT_TRUE(dump);
    // The sequence number is padded with zeros to six digits.
    EXPECT_EQ(dump->path, (dir / "solver_dump_000042_primal_newton.json").string());
    // The -0 must keep its sign in the text. These results differ from the starting impulses, so
    // the input and output sections cannot be confused.
    const std::vector<float> velocity{1.0f, -2.0f, 0.1f}, lambda{0.3f, -0.0f}, eq_lambda{7.0f};
    // The equality result comes first and the unilateral one second. Only their last flag differs,
    // which would reveal a swap.
    sv::finish_solver_dump(dump, velocity, lambda, eq_lambda, {3, 1e-7f, false}, {3, 1e-7f, true});

    const std::string text = read_file(dump->path);
    // Also guards the call to back() below, which is undefined on an empty string.
    ASSERT_FALSE(text.empty());
    // The text ends with its closing brace, without a newline.
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.find("\n  \"schema_version\": 1,\n  \"sequence\": 42,"), std::string::npos);
    EXPECT_NE(text.find("\"dt\": 0.01,"), std::string::npos);  // shortest form of the 32-bit value
    const Json doc = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [k, _] : doc.items()) keys.push_back(k);
    // The ordered JSON type keeps keys as they stand in the file, so this checks their order as
    // well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "sequence", "scene", "backend", "solver_type",
                                              "options", "input", "output", "row_labels"}));
    EXPECT_EQ(doc["scene"], "bench");
    EXPECT_EQ(doc["backend"], "primal_newton");
    EXPECT_EQ(doc["solver_type"], "Newton");
    EXPECT_EQ(doc["options"].dump(), R"({"dt":0.01,"max_iterations":30,"tolerance":1e-06,"relaxation":1.0})");
    const Json& in = doc["input"];
    EXPECT_EQ(in["v"].dump(), "[0.5,null,0.1]");
    // The first block has 2 rows and 4 elements, the second 1 row and 1 element, hence 0, 2, 3 and
    // 0, 4, 5.
    EXPECT_EQ(in["inv_h"]["block_row_offsets"].dump(), "[0,2,3]");
    EXPECT_EQ(in["inv_h"]["block_element_offsets"].dump(), "[0,4,5]");
    // The inverse of each block, column by column.
    const Eigen::MatrixXf inverse = d.dense_mass().inverse();
    // The document stores the inverse although the input carries the mass itself. The block of two
    // gives four values, then the single one follows.
    const float expected[] = {inverse(0, 0), inverse(1, 0), inverse(0, 1), inverse(1, 1), inverse(2, 2)};
    ASSERT_EQ(in["inv_h"]["values"].size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(in["inv_h"]["values"][i].get<float>(), expected[i], 1e-5f) << i;
    EXPECT_EQ(in["J_uni"].dump(),
              R"({"row_offsets":[0,2,3],"col_indices":[0,2,1],"values":[1.0,-0.5,1.0],"n_cols":3})");
    EXPECT_EQ(in["J_eq"].dump(), R"({"row_offsets":[0,2],"col_indices":[1,2],"values":[1.0,1.0],"n_cols":3})");
    // The starting impulses, not the ones passed to finish.
    EXPECT_EQ(in["lambda"].dump(), "[0.25,0.0]");
    EXPECT_EQ(in["eq_lambda"].dump(), "[0.5]");
    EXPECT_EQ(in["uni_bounciness"].dump(), "[0.5,0.0]");
    // Bounciness times J v, with the row (1, 0, -0.5) applied to the starting velocity.
    EXPECT_FLOAT_EQ(in["uni_velocity_bias"][0].get<float>(), 0.5f * (v0[0] - 0.5f * v0[2]));
    EXPECT_EQ(in["uni_position_error"].dump(), "[-0.1,0.0]");
    EXPECT_EQ(in["uni_inv_eff_mass_add"].dump(), "[0.02,0.02]");
    // A normal row has no friction and gives null; a tangent gives its coefficient and the row of
    // its normal.
    EXPECT_EQ(in["uni_tangent_friction"].dump(), R"([null,{"friction":0.75,"normal_jacobi_index":0}])");
    EXPECT_EQ(in["eq_position_error"].dump(), "[0.125]");
    const Json& out = doc["output"];
    // Compared as text, key names included, so a renamed or reordered key fails here.
    EXPECT_EQ(out.dump(), R"({"velocity":[1.0,-2.0,0.1],"lambda":[0.3,-0.0],"eq_lambda":[7.0],)"
                          R"("equality_iter_result":{"discoverage":false,"residual":1e-07,"num_iter":3},)"
                          R"("unilateral_iter_result":{"discoverage":true,"residual":1e-07,"num_iter":3}})");
    // The global index counts equality rows before unilateral ones: one equality row takes 0, so
    // the unilateral rows get 1 and 2. The normal's index stays local to the unilateral rows.
    EXPECT_EQ(
        doc["row_labels"].dump(),
        R"({"equality":[{"index":0,"global_index":0,"kind":"equality","label":"eq[0]","normal_jacobi_index":null}],)"
        R"("unilateral":[{"index":0,"global_index":1,"kind":"normal","label":"uni[0] normal","normal_jacobi_index":null},)"
        R"({"index":1,"global_index":2,"kind":"coulomb_tangent","label":"uni[1] coulomb_tangent","normal_jacobi_index":0}]})");
}

TEST(SolverDump, IslandWithoutRowsAndLongSequenceNumbers) {
    const fs::path dir = scratch_dir("no_rows");
    const sv::SolverDumpConfig config = config_of({{"RARARERUD_SOLVER_DUMP_DIR", dir.string()}});
    const std::vector<float> v{1.0f, 2.0f}, empty;
    // Offsets for no blocks at all: a lone 0, since an offset list has one entry more than there
    // are blocks.
    const std::vector<std::size_t> none{0};
    // Options are left at their defaults, which the document reports as PGS further down.
    const sv::SolverDumpInput input{.backend = "primal_newton_sparse",
                                    .options = {},
                                    .v_free = v,
                                    .v = v,
                                    .dt = 0.5f,
                                    .damped_h = {{}, none, none, {}},
                                    .elimination_parents = {},
                                    .constraints = nullptr,
                                    .lambda = empty,
                                    .eq_lambda = empty};
    std::optional<sv::SolverDump> dump = sv::prepare_solver_dump(config, 1234567, input);
    ASSERT_TRUE(dump);
    sv::finish_solver_dump(dump, v, empty, empty, {}, {});
    // Six digits are a minimum width; a number of seven is written in full.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"solver_dump_1234567_primal_newton_sparse.json"}));
    const Json doc = Json::parse(read_file(dump->path));
    const Json& in = doc["input"];
    // Without constraints the unilateral matrix is written with no rows, and its column count of 2
    // comes from the velocity.
    EXPECT_EQ(in["J_uni"].dump(), R"({"row_offsets":[0],"col_indices":[],"values":[],"n_cols":2})");
    // Missing equality rows appear as null, while missing unilateral ones appear as empty lists. A
    // reader must handle both forms.
    EXPECT_TRUE(in["J_eq"].is_null());
    EXPECT_TRUE(in["eq_lambda"].is_null());
    EXPECT_EQ(in["inv_h"].dump(), R"({"values":[],"block_row_offsets":[0],"block_element_offsets":[0]})");
    EXPECT_EQ(in["uni_tangent_friction"].dump(), "[]");
    EXPECT_EQ(in["uni_lambda_upper_bound"].dump(), "[]");
    EXPECT_TRUE(in["eq_inv_eff_mass_add"].is_null());
    EXPECT_TRUE(doc["output"]["eq_lambda"].is_null());
    EXPECT_EQ(doc["row_labels"].dump(), R"({"equality":[],"unilateral":[]})");
    EXPECT_EQ(doc["solver_type"], "PGS");
    // Pretty-printed: empty arrays stay on one line.
    EXPECT_NE(read_file(dump->path).find("\"col_indices\": [],"), std::string::npos);
}

TEST(SolverDump, DirectoryIsNotWorldWritableAndPlantedLinksAreReplaced) {
    const fs::path root = scratch_dir("safety");
    const fs::path dir = root / "a" / "b";
    // With the mask cleared, the permissions found below are those the code asks for, not those
    // the user's mask leaves. The mask belongs to the whole process, so it is put back straight
    // away.
    const mode_t old_mask = ::umask(0);
    ASSERT_EQ(sv::create_dump_directory(dir.string()), std::nullopt);
    ::umask(old_mask);
    // The parent created on the way gets the same permissions as the last level.
    for (const fs::path& p : {root / "a", dir}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // The mask 07777 includes the set-id and sticky bits, so none of those may be set either.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << p;
    }
    // A link planted at the dump's name is replaced, its target left alone.
    const fs::path victim = root / "victim.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is used.
    std::ofstream(victim) << "keep";
    const fs::path target = dir / "solver_dump_000001_primal_newton.json";
    fs::create_symlink(victim, target);
    // Opening the name for writing would follow the link and overwrite the victim. The file has to
    // take the link's place instead.
    ASSERT_EQ(sv::write_dump_file(target.string(), "{}"), std::nullopt);
    EXPECT_EQ(read_file(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read_file(target), "{}");
    // Rewriting replaces the file; no temporary file is left behind.
    ASSERT_EQ(sv::write_dump_file(target.string(), "[1]"), std::nullopt);
    // The new text is no longer than a rewrite needs: nothing of the old content may remain.
    EXPECT_EQ(read_file(target), "[1]");
    // Lists the whole directory, so a leftover temporary file would show up as a second name.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"solver_dump_000001_primal_newton.json"}));
    // Failures are reported as text, never thrown.
    EXPECT_NE(sv::create_dump_directory((victim / "sub").string()), std::nullopt);
    // Writing does not create a missing directory; that is left to create_dump_directory.
    EXPECT_NE(sv::write_dump_file((root / "missing" / "x.json").string(), "{}"), std::nullopt);
}

TEST(SolverDump, FailureIsReportedAndTheSolveGoesOn) {
    const fs::path root = scratch_dir("failure");
    fs::create_directories(root);
    // A regular file stands where a directory is needed, so nothing can be created below it.
    std::ofstream(root / "file") << "x";
    const sv::SolverDumpConfig config = config_of({{"RARARERUD_SOLVER_DUMP_DIR", (root / "file" / "sub").string()}});
    const std::vector<float> v{1.0f}, empty;
    const std::vector<std::size_t> none{0};
    const sv::SolverDumpInput input{.backend = "primal_newton",
                                    .options = {},
                                    .v_free = v,
                                    .v = v,
                                    .dt = 0.5f,
                                    .damped_h = {{}, none, none, {}},
                                    .elimination_parents = {},
                                    .constraints = nullptr,
                                    .lambda = empty,
                                    .eq_lambda = empty};
    // Preparing does not touch the disk in a way that fails here; the error appears when the dump
    // is finished.
    std::optional<sv::SolverDump> dump = sv::prepare_solver_dump(config, 0, input);
    testing::internal::CaptureStderr();
    sv::finish_solver_dump(dump, v, empty, empty, {}, {});
    const std::string err = testing::internal::GetCapturedStderr();
    // The message is compared in full, with the path and the system's reason. Reaching this line
    // shows that finish returned normally.
    EXPECT_EQ(err,
              "failed to create solver dump directory " + (root / "file" / "sub").string() + ": Not a directory\n");
}

// The process-wide settings are read once, so the environment is set in a
// child process that runs only this test.
TEST(SolverDumpDeathTest, NewtonSolvesAreNumberedAndFilteredProcessWide) {
    // In this style the child starts the test program afresh and runs this test up to the exit
    // check. It therefore sets the variables itself and reads the settings for the first time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = scratch_dir("process");
    ::setenv("RARARERUD_SOLVER_DUMP_DIR", dir.c_str(), 1);
    ::setenv("RARARERUD_SOLVER_DUMP_SEQUENCES", "0, 2,3", 1);
    ::setenv("RARARERUD_SOLVER_DUMP_LIMIT", "+3", 1);
    const auto run = [&] {
        const st::IslandData island = dump_island();
        st::IslandData last;
        for (int k = 0; k < 4; ++k) {
            // A solve writes its results into the island, so each one starts from a fresh copy.
            // The copy of the last solve is kept for the comparison below.
            last = island;
            sv::ImpulseDynamicSystem system = last.system(vorrik_utils::mem::mem_pool());
            if (k == 1) {
                // A PGS solve takes no sequence number.
                system.options.solver_type = sv::SolverType::PGS;
                sv::solve_dense(system);
                continue;
            }
            // Runs for k = 0, 2 and 3, and only the last uses the sparse back end. Sequence 3 is
            // on the list but would be cut off by the limit of 3.
            sv::solve_primal_newton(system, k == 3 ? sv::kPrimalNewtonSparse : 0);
        }
        // The three Newton solves took 0, 1 and 2; 1 is not in the list. The
        // last one ran on the sparse back end, and its file reads back to the
        // solve's result.
        if (names_in(dir) != std::vector<std::string>{"solver_dump_000000_primal_newton.json",
                                                      "solver_dump_000002_primal_newton_sparse.json"}) {
            // Exit code 1 means that the wrong files were written, 2 that the contents of the
            // sparse one differ.
            std::exit(1);
        }
        const Json doc = Json::parse(read_file(dir / "solver_dump_000002_primal_newton_sparse.json"));
        // The floats are compared exactly, so the decimal text must read back to the same 32-bit
        // values.
        const bool ok = doc["sequence"] == 2 && doc["backend"] == "primal_newton_sparse" &&
                        doc["output"]["velocity"].get<std::vector<float>>() == last.v &&
                        doc["output"]["lambda"].get<std::vector<float>>() == last.lambda &&
                        doc["output"]["eq_lambda"].get<std::vector<float>>() == last.eq_lambda;
        std::exit(ok ? 0 : 2);
    };
    // The solves run only in the child; the parent checks the exit code and then clears the
    // variables it set.
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    ::unsetenv("RARARERUD_SOLVER_DUMP_DIR");
    ::unsetenv("RARARERUD_SOLVER_DUMP_SEQUENCES");
    ::unsetenv("RARARERUD_SOLVER_DUMP_LIMIT");
}
