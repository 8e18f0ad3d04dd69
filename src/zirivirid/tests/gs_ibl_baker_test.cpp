// The splat IBL baker's command line, PLY statistics and checks, up to the
// capture (whole bakes are the capture application's tests).

#include <zirivirid/gs_ibl_baker/bake_memory.hpp>
#include <zirivirid/gs_ibl_baker/cli.hpp>
#include <zirivirid/gs_ibl_baker/ply_stats.hpp>
#include <zirivirid/gs_ibl_baker/run.hpp>

#include <test_support/scratch_directory.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <sys/stat.h>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

// The length comes from the view and not from a terminator, so the zero bytes of a binary payload,
// such as `std::string(12, '\0')`, are copied like any others.
std::vector<std::byte> bytes_of(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

// Copies the value's own bytes in the host's order with no padding between calls, so the result
// matches the little-endian header only on a little-endian host.
template <class T>
void append(std::vector<std::byte>& out, T value) {
    const auto* data = reinterpret_cast<const std::byte*>(&value);
    out.insert(out.end(), data, data + sizeof(T));
}

/// A binary little-endian PLY of `points`, x y z stored as `T`, after a
/// leading uchar property and with a face element after the vertices.
template <class T>
std::vector<std::byte> ply_of(const std::vector<std::array<T, 3>>& points, const char* type) {
    // The one-byte `tag` puts x at offset 1 of each vertex and makes the stride 13 bytes for float
    // and 25 for double. A reader that assumed packed or aligned coordinates would get wrong
    // numbers here. The header ends in "\r\n" while its other lines end in "\n", so the payload
    // must be found after either ending.
    std::vector<std::byte> out = bytes_of(fmt::format(
        "ply\nformat binary_little_endian 1.0\ncomment made by hand\nelement vertex {}\nproperty uchar tag\nproperty {} x\nproperty {} y\n"
        "property {} z\nelement face 0\nproperty list uchar int vertex_indices\nend_header\r\n",
        points.size(), type, type, type));
    for (const auto& p : points) {
        append(out, std::uint8_t{7});
        for (const T v : p) append(out, v);
    }
    return out;
}

// Folds both outcomes into one string: the error text, or "read" when the bytes parse. That lets
// one table hold refused and accepted files side by side.
std::string failure(std::span<const std::byte> bytes) {
    auto read = PlyStats::read_bytes(bytes);
    return std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : "read";
}

TEST(PlyStats, FloatAndDoubleCoordinatesGiveBoundsAndMean) {
    // An ASSERT in this lambda leaves only the lambda, so the second call still runs if the first
    // fails. The streamed `std::get<std::string>` is evaluated only on failure, when the variant
    // does hold the text.
    const auto check = [](const std::vector<std::byte>& bytes) {
        auto read = PlyStats::read_bytes(bytes);
        ASSERT_TRUE(std::holds_alternative<PlyStats>(read)) << std::get<std::string>(read);
        const PlyStats& stats = std::get<PlyStats>(read);
        EXPECT_EQ(stats.count, 3u);
        EXPECT_EQ(stats.min, Eigen::Vector3f(0, -1, 0));
        EXPECT_EQ(stats.max, Eigen::Vector3f(3, 4, 6));
        // Worked by axis: x is (0 + 0 + 3) / 3 = 1, y is (0 - 1 + 4) / 3 = 1 and z is (0 + 0 + 6)
        // / 3 = 2.
        EXPECT_EQ(stats.mean(), Eigen::Vector3f(1, 1, 2));
    };
    check(ply_of<float>({{0, 0, 0}, {0, -1, 0}, {3, 4, 6}}, "float"));
    check(ply_of<double>({{0, 0, 0}, {0, -1, 0}, {3, 4, 6}}, "double"));
}

TEST(PlyStats, EveryFaultHasItsText) {
    // A valid header start for one vertex, left open so that each case can add its own property
    // lines and its own `end_header`.
    const std::string vertex = "ply\nformat binary_little_endian 1.0\nelement vertex 1\n";
    const std::string xyz = "property float x\nproperty float y\nproperty float z\n";
    // Exactly one vertex of `xyz`: three floats of 4 bytes each. The 11-byte payload in the table
    // is one byte short of it.
    const std::string one_point(12, '\0');
    struct Case {
        std::string file, text;
    };
    // Some cases pin an order or an edge. An ascii file with a list property reports the property,
    // not the format. The bad UTF-8 sits at index 12, after "ply\n" (4) and "comment " (8). A
    // count of 4611686018427387904 is 2^62, and times 12 bytes it wraps to 0 in 64 bits, so an
    // unchecked product would pass the length test. The last two files are accepted: one has no
    // line break after `end_header`, the other has bytes left over after the vertex.
    const Case cases[] = {
        {"ply\nformat binary_little_endian 1.0\n", "missing PLY end_header"},
        {"ply\ncomment \xff\xfe\nend_header\n", "PLY header is not UTF-8: invalid utf-8 sequence of 1 bytes from index 12"},
        {vertex + "property float\nend_header\n", "invalid PLY property line"},
        {vertex + "property list uchar int x\nend_header\n", "unsupported PLY scalar type `list`"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty list uchar int x\nend_header\n", "unsupported PLY scalar type `list`"},
        {vertex + "property int64 x\nend_header\n", "unsupported PLY scalar type `int64`"},
        {"ply\nformat ascii 1.0\nelement vertex 1\n" + xyz + "end_header\n0 0 0\n", "only binary_little_endian PLY stats are supported"},
        {"ply\nformat binary_big_endian 1.0\nelement vertex 1\n" + xyz + "end_header\n" + one_point, "only binary_little_endian PLY stats are supported"},
        {"ply\nformat binary_little_endian 1.0\nelement vertex -3\n" + xyz + "end_header\n",
         "PLY vertex count `-3` is not a whole number of 0 or more"},
        {"ply\nformat binary_little_endian 1.0\nelement vertex\n" + xyz + "end_header\n", "missing PLY vertex count"},
        {"ply\nformat binary_little_endian 1.0\nelement vertex 0\n" + xyz + "end_header\n", "PLY contains no vertices"},
        {vertex + "property float x\nproperty float z\nend_header\n" + std::string(8, '\0'), "missing PLY property `y`"},
        {vertex + xyz + "end_header\n" + std::string(11, '\0'), "PLY payload is shorter than the declared vertex data"},
        {"ply\nformat binary_little_endian 1.0\nelement vertex 4611686018427387904\n" + xyz + "end_header\n" + one_point,
         "PLY payload is shorter than the declared vertex data"},
        {vertex + "property int x\nproperty float y\nproperty float z\nend_header\n" + one_point,
         "PLY coordinate property must be float or double, got `int`"},
        {vertex + xyz + "end_header" + one_point, "read"},
        {vertex + xyz + "end_header\n" + one_point + "trailing", "read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(failure(bytes_of(c.file)), c.text);
    }
}

TEST(BakerCli, DefaultsAndParserErrors) {
    // Only the two required options are given, so every value checked below is a default.
    const auto parsed = parse_cli({"--ply", "a.ply", "--out", "o"});
    ASSERT_TRUE(std::holds_alternative<CliArgs>(parsed));
    const CliArgs& args = std::get<CliArgs>(parsed);
    EXPECT_EQ(args.resolution, 512u);
    EXPECT_EQ(args.near, 0.01f);
    EXPECT_EQ(args.far, 1000.0f);
    EXPECT_EQ(args.auto_center, AutoCenter::Mean);
    EXPECT_FALSE(args.center.has_value());
    EXPECT_FALSE(args.debug);

    // A repeated `--center` appends, so all six numbers are kept in order; the run then uses the
    // first three. The leading "-1.5" must be taken as a value and not as an option.
    const auto centred = parse_cli({"--center", "-1.5", "2", "0.25", "--ply", "a", "--out", "o", "--center", "4", "5", "6", "--debug"});
    ASSERT_TRUE(std::holds_alternative<CliArgs>(centred));
    EXPECT_EQ(std::get<CliArgs>(centred).center, (std::vector<float>{-1.5f, 2, 0.25f, 4, 5, 6}));
    EXPECT_TRUE(std::get<CliArgs>(centred).debug);

    struct Case {
        std::vector<std::string> args;
        std::string contains;
    };
    // The strings with a NUL are built with an explicit length, since a plain literal would end at
    // the NUL: "out\0/x" is 6 characters. The last case also shows that the NUL check wins over
    // `--help`, and "Mean" shows that the centre names are case-sensitive.
    const Case cases[] = {
        {{}, "the following required arguments were not provided:\n  --ply <cloud.ply>\n  --out <output-dir>"},
        {{"--ply", "a", "--out", "o", "--center", "1", "2"}, "'--center <x> <y> <z>' requires 3 values, but 2 were provided"},
        {{"--ply", "a", "--out", "o", "--auto-center", "Mean"}, "invalid value 'Mean' for '--auto-center <AUTO_CENTER>'"},
        {{"--ply", "a", "--out", "o", "--resolution", "-1"}, "invalid value '-1' for '--resolution <RESOLUTION>'"},
        {{"--ply", "a", "--out", "o", "--near", "nan"}, "invalid value 'nan' for '--near <NEAR>'"},
        {{"--ply", "a", "--out", "o", "--version"}, "unexpected argument '--version' found"},
        {{"--ply", "a", "--out", std::string("out\0/x", 6)}, "invalid argument 'out\\0/x': it holds a NUL byte"},
        {{"--ply", std::string("a\0", 2), "--out", "o", "--help"}, "invalid argument 'a\\0': it holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contains);
        const auto refused = parse_cli(c.args);
        ASSERT_TRUE(std::holds_alternative<CliError>(refused));
        // Matches a part of the text, so the wording around it may change, but each refusal must
        // also carry the usage line.
        EXPECT_NE(std::get<CliError>(refused).text.find(c.contains), std::string::npos) << std::get<CliError>(refused).text;
        EXPECT_NE(std::get<CliError>(refused).text.find("Usage: gs_ibl_baker"), std::string::npos);
    }
    // `--out` is missing here, yet the answer is the help text: a help request goes before the
    // check for required arguments.
    const auto help = parse_cli({"--ply", "a", "--help"});
    ASSERT_TRUE(std::holds_alternative<HelpRequested>(help));
    EXPECT_NE(std::get<HelpRequested>(help).text.find("Keep capture faces and environment.png after KTX2 baking."), std::string::npos);
    EXPECT_NE(std::get<HelpRequested>(help).text.find("Example:\n  gs_ibl_baker --ply cloud.ply --out out\n"), std::string::npos);
}

// Gives each test its own scratch folder with a readable three-point cloud in it, and a way to run
// the whole command line and see both its result and its output.
class BakerRun : public ::testing::Test {
protected:
    // Two points at the origin and one at (3, 3, 3) keep the two automatic centres apart: the mean
    // is 1 on each axis, the middle of the bounds 1.5. The stream is a temporary, so the file is
    // closed and complete before a run opens it.
    void SetUp() override {
        const auto bytes = ply_of<float>({{0, 0, 0}, {0, 0, 0}, {3, 3, 3}}, "float");
        std::ofstream(ply, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    /// The failure and what the run printed to standard output.
    std::pair<std::optional<std::string>, std::string> run(std::vector<std::string> args) {
        ::testing::internal::CaptureStdout();
        // Capture must already be on here and is ended in the return below, so each call sees only
        // its own output.
        auto failure = run_from_args(args);
        return {failure, ::testing::internal::GetCapturedStdout()};
    }
    // Must stay declared before `ply` and `out`, because members are initialised in declaration
    // order and both paths are built from it.
    vorrik_utils::testing::ScratchDirectory scratch;
    std::string ply = (scratch.path() / "cloud.ply").string();
    // Only a path: the fixture does not create it, so a test can tell whether a run did.
    std::string out = (scratch.path() / "out").string();
};

TEST_F(BakerRun, TheBoundsLineComesBeforeTheNumberChecksAndTheCaptureLoadsTheCloud) {
    struct Case {
        std::vector<std::string> extra;
        std::string line, failure;
    };
    const std::string bounds = "PLY bounds min=Vec3(0, 0, 0) max=Vec3(3, 3, 3) mean=Vec3(1, 1, 1); using ";
    // A cloud of positions only: the capture refuses to load it.
    const std::string unloadable = "failed to load 3DGS asset " + ply;
    // `line` is expected in full even where a number is then refused. Equal `--near` and `--far`
    // are refused, as is a near of 0, so both comparisons are strict. With two `--center` triples
    // the first is the one used.
    const Case cases[] = {
        {{}, bounds + "mean center Vec3(1, 1, 1)\n", unloadable},
        {{"--auto-center", "bounds"}, bounds + "bounds center Vec3(1.5, 1.5, 1.5)\n", unloadable},
        {{"--center", "-1.5", "2", "0.25", "--center", "4", "5", "6"}, bounds + "manual center Vec3(-1.5, 2, 0.25)\n", unloadable},
        {{"--resolution", "0"}, bounds + "mean center Vec3(1, 1, 1)\n", "--resolution must be greater than zero"},
        {{"--near", "2", "--far", "2"}, bounds + "mean center Vec3(1, 1, 1)\n", "expected 0 < --near < --far"},
        {{"--near", "0"}, bounds + "mean center Vec3(1, 1, 1)\n", "expected 0 < --near < --far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        std::vector<std::string> args{"--ply", ply, "--out", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto [failure, printed] = run(args);
        ASSERT_TRUE(failure.has_value());
        // A prefix is compared because the loader's reason follows the path; the printed line is
        // compared whole.
        EXPECT_TRUE(failure->starts_with(c.failure)) << *failure;
        EXPECT_EQ(printed, c.line);
    }
    // Looks past the prefix for the loader's reason. If the run succeeded, `value_or("")` gives an
    // empty text and the check fails.
    EXPECT_NE(run({"--ply", ply, "--out", out}).first.value_or("").find("missing PLY property `opacity`"), std::string::npos);
    // The capture made its folder before it met the cloud it cannot load, and
    // wrote nothing into it.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(out) / "capture"));
    // Counts the entries of the output folder: `capture` is the only one, even after all the runs
    // above shared this folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 1);
}

TEST_F(BakerRun, AnOutputThatIsNoDirectoryOrABakeTooLargeIsRefusedBeforeTheCapture) {
    const std::filesystem::path file = scratch.path() / "file", fifo = scratch.path() / "fifo";
    std::ofstream(file) << "in the way";
    // Zero means the FIFO was made; without it the FIFO case would test a path that does not
    // exist.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string failure;
    };
    // For the last case, 1000000 x 1000000 is 10^12 pixels a face, and 10^12 x 680 gives the
    // 680000000000000 bytes named. The 80 for capture is not added on top. The expected text stops
    // at "more than the " because the limit that follows depends on the machine.
    const Case cases[] = {
        {{"--out", ""}, "--out is empty: it must name the output directory"},
        {{"--out", "/dev/null"}, "--out /dev/null is not a directory: it is a character device"},
        {{"--out", file.string()}, "--out " + file.string() + " is not a directory: it is a file"},
        {{"--out", fifo.string()}, "--out " + fifo.string() + " is not a directory: it is a FIFO"},
        {{"--out", out, "--resolution", "1000000"},
         "--resolution 1000000 needs about 680000000000000 bytes for the faces of 1000000 x 1000000 pixels, their panorama and cube maps (80 "
         "a face pixel to capture, 680 to bake), more than the "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        std::vector<std::string> args{"--ply", ply};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto [failure, printed] = run(args);
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->starts_with(c.failure)) << *failure;
    }
    // Only the oversized bake names `out`, so this shows that the size is refused before the
    // output folder is created.
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing was made";
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST(BakeMemory, ACloudTooLargeToCaptureIsRefusedNamingTheFileAndTheFigures) {
    // No value means the bake fits. The arguments are the file's name, its size in bytes, its
    // splat count, their degree and the face resolution.
    EXPECT_EQ(check_bake_fits("small.ply", 1000, 10, 3, 512), std::nullopt);
    // The total is a sum of three parts: 2000000000 for the file, 10^12 x 500 = 500000000000000
    // for the splats, and 64 x 64 x 80 = 327680 for the faces, together 500002000327680.
    const std::optional<std::string> refused = check_bake_fits("huge.ply", 2'000'000'000, 1'000'000'000'000, 3, 64);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->starts_with("PLY huge.ply needs about 500002000327680 bytes to capture: its 2000000000 bytes, its 1000000000000 splats of "
                                     "degree 3 decoded and drawn (500000000000000 bytes, 500 per splat) and the faces at --resolution 64 "
                                     "(327680 bytes), more than the "))
        << *refused;
    // The start and the end are checked apart, leaving out the limit between them, which varies
    // with the machine.
    EXPECT_TRUE(refused->ends_with(" bytes of memory this process can have")) << *refused;
}

TEST_F(BakerRun, APlyFaultComesBeforeTheNumberChecks) {
    // Both the path and the resolution are wrong: no file has this name in the scratch folder. The
    // path must be reported, and with no cloud read there is no bounds line either.
    const auto [failure, printed] = run({"--ply", out + ".ply", "--out", out, "--resolution", "0"});
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->starts_with("failed to resolve --ply path " + out + ".ply: ")) << *failure;
    EXPECT_EQ(printed, "");
    // Help is no failure: the result is empty and the text goes to standard output.
    const auto help = run({"--help"});
    EXPECT_EQ(help.first, std::nullopt);
    EXPECT_TRUE(help.second.starts_with("Capture a Gaussian Splat environment map and bake IBL KTX2 textures."));
}

}  // namespace
}  // namespace zirivirid::gs_ibl_baker::imp
