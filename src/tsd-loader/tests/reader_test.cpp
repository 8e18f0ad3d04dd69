/*
 * Feeds bytes straight to the two deserializers, with no file source and no include followed. JSON
 * text is read together with a file name, whose ending decides whether a bare world, a wrapper
 * with `includes` and `tsd`, or either is accepted; MessagePack is read without a name. The last
 * test covers the two ways to write an include entry.
 */
#include "support.hpp"

namespace {

using namespace tsd_loader::testing;
using tsd_loader::reader::deserialize_tsdx;
using tsd_loader::reader::deserialize_tsdx_msgpack;

constexpr std::string_view kWrapper = R"({"includes": [{"path": "a.json"}], "tsd": {"name": "w"}})";
constexpr std::string_view kBare = R"({"name": "w"})";
// Looks like a wrapper but lacks `includes`. Read as a bare world it would lose its name without
// an error, so the tests require a refusal.
constexpr std::string_view kNoIncludes = R"({"tsd": {"name": "w"}})";

// A success returns a text that matches no expected message, so the comparison fails and shows it.
std::string read_error(std::string_view bytes, const fs::path& path) {
    try {
        deserialize_tsdx(bytes, path);
    } catch (const common_compiler::LoadError& failure) {
        return failure.what();
    }
    return "no error";
}

TEST(TsdReader, TheFileNameKindChoosesTheRecordAndNoWrapperIsEverReadAsAnEmptyWorld) {
    struct Case {
        std::string_view file;
        std::string_view bytes;
        std::size_t includes;
    };
    const Case read[] = {
        {"scene.tsd.json", kBare, 0},  {"scene.tsd.json", kWrapper, 1}, {"scene.tsdx.json", kWrapper, 1},
        {"scene.json", kBare, 0},      {"scene.json", kWrapper, 1},     {"tsd.json", kBare, 0},
        {"scene.TSD.json", kBare, 0},  {"scene.TSD.json", kWrapper, 1},
    };
    for (const Case& c : read) {
        SCOPED_TRACE(std::string(c.file) + " " + std::string(c.bytes));
        const tsd::TsdX tsdx = deserialize_tsdx(c.bytes, c.file);
        // The name proves that the right level was read: a wrapper taken for a bare world would
        // leave it empty.
        EXPECT_EQ(tsdx.tsd.name, "w");
        EXPECT_EQ(tsdx.includes.size(), c.includes);
    }
    // An object with no fields is still a valid bare world.
    EXPECT_EQ(deserialize_tsdx("{}", "scene.json").tsd.name, "");
    for (const char* file : {"scene.tsd.json", "scene.json", "scene.tsdx.json"}) {
        EXPECT_EQ(read_error(kNoIncludes, file).substr(0, 24), "missing field `includes`") << file;
    }
    // The `.tsdx.json` ending demands a wrapper, so the bare world accepted under the other names
    // fails here.
    EXPECT_EQ(read_error(kBare, "scene.tsdx.json").substr(0, 24), "missing field `includes`");
    // The bytes are valid, so the error comes from the path alone: a trailing slash leaves no file
    // name.
    EXPECT_EQ(read_error(kBare, "dir/"), "Invalid path `dir/`: path has no file stem");
}

TEST(TsdReader, MessagePackFollowsTheSameRule) {
    const auto pack = [](std::string_view json) { return nlohmann::json::to_msgpack(nlohmann::json::parse(json)); };
    const auto read = [](const std::vector<std::uint8_t>& bytes) {
        return deserialize_tsdx_msgpack(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    EXPECT_EQ(read(pack(kWrapper)).includes.size(), 1u);
    EXPECT_EQ(read(pack(kBare)).tsd.name, "w");
    EXPECT_THROW(read(pack(kNoIncludes)), common_compiler::LoadError);
}

TEST(TsdReader, IncludeEntriesInBothForms) {
    // The second entry goes by position: path, position, orientation, name, `use_visual`. It stops
    // after five of eight elements, and the switches left off stay false.
    const tsd::TsdX tsdx = deserialize_tsdx(R"({"includes": [{"path": "a.json", "name": null},
        ["b.json", [1, 2, 3], [0, 0, 0, 2], "n", true]], "tsd": {}})", "s.json");
    ASSERT_EQ(tsdx.includes.size(), 2u);
    const tsd::Include& plain = tsdx.includes[0];
    EXPECT_EQ(plain.position, Eigen::Vector3f::Zero());
    EXPECT_EQ(plain.orientation.coeffs(), Eigen::Quaternionf::Identity().coeffs());
    EXPECT_FALSE(plain.name || plain.use_visual || plain.use_compile_options || plain.use_simulate_option || plain.use_statistics);
    const tsd::Include& positional = tsdx.includes[1];
    // The length stays 2 here; normalising is left to the later step that appends an include to
    // its parent.
    EXPECT_EQ(positional.orientation.coeffs(), Eigen::Vector4f(0, 0, 0, 2)) << "read as written";
    EXPECT_EQ(positional.name, "n");
    EXPECT_TRUE(positional.use_visual);
    EXPECT_FALSE(positional.use_compile_options);

    // The array has one element, yet the error says 3: counted from zero, that is the slot of the
    // name, the first one that may not be left off.
    EXPECT_NE(read_error(R"({"includes": [["a.json"]], "tsd": {}})", "s.json").find("invalid length 3, expected struct Include with 8 elements"),
              std::string::npos);
    // A repeated key is an error; neither value silently wins.
    EXPECT_NE(read_error(R"({"includes": [{"path": "a", "path": "b"}], "tsd": {}})", "s.json").find("duplicate field `path`"),
              std::string::npos);
}

}  // namespace
