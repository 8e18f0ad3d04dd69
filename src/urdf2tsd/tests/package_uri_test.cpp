/*
 * Follows package URIs from their text to a path relative to the directory of the URDF file. The
 * first tests call the resolver and path helpers directly with a given table of package roots;
 * later ones load whole robots against in-memory files, where the roots come from package
 * manifests found in the directories above the URDF file. Where no manifest names the package, the
 * path below the URDF directory is tried before an ancestor folder of the package's name. The
 * remaining tests pin the error texts and the warnings for skipped manifests.
 */
#include "support.hpp"

#include <urdf2tsd/package_uri.hpp>
#include <vorrik_log/testing/log_capture.hpp>

namespace {

using namespace urdf2tsd::testing;
using namespace urdf2tsd::package_uri;
namespace fs = std::filesystem;

// The blanks around the name are deliberate input: the tests using this succeed only if the name
// is trimmed before it is compared.
std::string manifest(std::string_view name) { return "<package><name> " + std::string(name) + " </name></package>"; }

// Returns the refusal text, or `no error` when the URI resolves or is not a package URI.
std::string uri_error(const std::string& uri, const PackageRoots& roots) {
    try {
        resolve_package_uri(uri, roots);
    } catch (const common_compiler::LoadError& failure) {
        return failure.what();
    }
    return "no error";
}

TEST(PackageUri, ResolvesAgainstThePackageRootAndRefusesMalformedUris) {
    // Each root is relative to the URDF directory: an empty path means the package root is that
    // directory, and `../..` means it lies two levels up.
    const PackageRoots roots{{"pkg", ""}, {"up", "../.."}};
    const std::pair<std::string, std::optional<fs::path>> resolved[] = {
        {"package://pkg/meshes/./a//b.stl", "meshes/a/b.stl"},
        {"package://up/meshes/a.stl", "../../meshes/a.stl"},
        {"package://pkg/a/../b.stl", "b.stl"},
        {"package://other/x/../y.stl", "other/y.stl"},
        {"Package://pkg/a.stl", std::nullopt},
        {"file:///a.stl", std::nullopt},
        {"meshes/a.stl", std::nullopt},
    };
    for (const auto& [uri, path] : resolved) EXPECT_EQ(resolve_package_uri(uri, roots), path) << uri;

    // Dot-dot segments may cancel earlier ones but not climb past the package: `a/../b.stl` is
    // accepted above, while `a/../../b.stl` is refused. This also holds for a package without a
    // known root. A path that normalises to nothing, such as `./`, counts as empty.
    const std::pair<std::string, std::string> refused[] = {
        {"package://pkg/a/../../b.stl", "package URI asset path escapes its package root"},
        {"package://other/x/../../y.stl", "package URI asset path escapes its package root"},
        {"package://pkg", "invalid package URI: expected package://<package>/<path>"},
        {"package://pkg/", "invalid package URI: asset path must be non-empty"},
        {"package://pkg/./", "invalid package URI: asset path must be non-empty"},
        {"package:///a.stl", "invalid package URI: package name must be non-empty"},
        {"package://../a.stl", "invalid package URI: package name must not be `.` or `..`"},
        {"package://C:/a.stl", "invalid package URI: package URI segments must not begin with an ASCII drive prefix"},
        {"package://pkg/c:/a.stl", "invalid package URI: package URI segments must not begin with an ASCII drive prefix"},
        {"package://pkg//a.stl", "invalid package URI: asset path must be relative"},
        {"package://pkg\\a", "invalid package URI: backslash is not allowed in package URIs"},
    };
    for (const auto& [uri, reason] : refused) EXPECT_EQ(uri_error(uri, roots), "Invalid path `" + uri + "`: " + reason);
}

TEST(PackageUri, SourcePathsAndAncestorsAreLexical) {
    // These names exist on no disk, so the results come from the text alone. Leading dot-dot
    // segments survive in a relative path but vanish directly below the root.
    EXPECT_EQ(normalize_source_path("a/../model.urdf"), "model.urdf");
    EXPECT_EQ(normalize_source_path("../a/./b/../c.urdf"), "../a/c.urdf");
    EXPECT_EQ(normalize_source_path("/../a.urdf"), "/a.urdf");
    // The result has one `..` for each level between the directory and its ancestor: from `/a/b/c`
    // up to `/a` is two. The same directory gives an empty path.
    EXPECT_EQ(relative_ancestor_from("/a/b/c", "/a"), "../..");
    EXPECT_EQ(relative_ancestor_from("a/b", ""), "../..");
    EXPECT_EQ(relative_ancestor_from("/a", "/a"), "");
}

// Uses the package for both a mesh and a texture, so one load shows that the two are resolved
// alike.
const char* kMeshRobot = R"(<robot name="r"><link name="a"><visual><geometry><mesh filename="package://pkg/m.stl"/></geometry>
    <material name="skin"><texture filename="package://pkg/t.png"/></material></visual></link></robot>)";

// The asset key stays the URI as written; only the source path behind it is resolved.
fs::path mesh_path(const tsd::World& world) {
    return std::get<tsd::assets::MeshSource::Path>(world.assets.meshes.at("package://pkg/m.stl").source.value).path;
}

TEST(PackageUri, TheNearestValidManifestNamesThePackage) {
    common_compiler::MemoryFiles files;
    // Both manifests claim `pkg`. Seen from `/ws/pkg/urdf/robot` the nearer one is two levels up,
    // giving `../../m.stl`; choosing the outer one would give `../../../m.stl`.
    files.add("/ws/pkg/package.xml", manifest("pkg"));
    files.add("/ws/package.xml", manifest("pkg"));
    const tsd::World world = load(kMeshRobot, fs::path("/ws/pkg/urdf/robot/r.urdf"), files);
    EXPECT_EQ(mesh_path(world), "../../m.stl");
    EXPECT_EQ(std::get<tsd::visual::TextureSource::File>(world.assets.textures.at("package://pkg/t.png").source.value).value,
              "../../t.png");
    EXPECT_EQ(mesh_path(load(kMeshRobot, std::nullopt, files)), "pkg/m.stl") << "no source path, no manifest";
}

TEST(PackageUri, ABrokenManifestIsSkippedWithAWarningNamingIt) {
    vorrik_log::testing::LogCapture capture("urdf2tsd");
    common_compiler::MemoryFiles files;
    // The nearer manifest is refused for its document type, and the search goes on to the parent
    // directory, hence the single `..` in the expected path.
    files.add("/ws/pkg/urdf/package.xml", "<!DOCTYPE p><package/>");
    files.add("/ws/pkg/package.xml", manifest("pkg"));
    EXPECT_EQ(mesh_path(load(kMeshRobot, fs::path("/ws/pkg/urdf/r.urdf"), files)), "../m.stl");
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"skipped package manifest: Invalid path `/ws/pkg/urdf/package.xml`: "
                                                               "failed to parse package manifest: a document type declaration is "
                                                               "not allowed"});
    }
}

TEST(PackageUri, EachManifestFaultHasItsReason) {
    // Only the first direct name element counts, so a blank one is not rescued by a valid second,
    // and a nested one is not seen. The unclosed `<package>` has nine characters and is reported
    // at offset 8, its last.
    const std::pair<std::string, std::string> cases[] = {
        {"<robot/>", "failed to parse package manifest: root element must be <package>"},
        {"<package><name> </name><name>pkg</name></package>", "package manifest has no non-empty direct <name> element"},
        {"<package><x><name>pkg</name></x></package>", "package manifest has no non-empty direct <name> element"},
        {"\xfe", "failed to parse package manifest as UTF-8: invalid utf-8 sequence"},
        {"<package>", "failed to parse package manifest: Start-end tags mismatch at offset 8"},
    };
    for (const auto& [text, reason] : cases) {
        // The capture and the files are made anew for each case, so a message from one case cannot
        // show up in the next.
        vorrik_log::testing::LogCapture capture("urdf2tsd");
        common_compiler::MemoryFiles files;
        files.add("/p/package.xml", text);
        EXPECT_TRUE(discover_package_roots(files, "/p").empty());
        if (capture.installed()) {
            EXPECT_EQ(capture.messages(), std::vector<std::string>{"skipped package manifest: Invalid path `/p/package.xml`: " + reason});
        }
    }
}

TEST(PackageUri, ASourcePathWithoutADirectoryFails) {
    // The root path has no file name and so no directory that contains it.
    EXPECT_EQ(load_error(kMeshRobot, fs::path("/")), "Invalid path `/`: source path has no containing directory");
    common_compiler::MemoryFiles files;
    files.add("package.xml", manifest("pkg"));
    // A bare file name has an empty parent path, which must count as a valid directory: the
    // manifest beside it is found and the mesh path needs no prefix.
    EXPECT_EQ(mesh_path(load(kMeshRobot, fs::path("r.urdf"), files)), "m.stl");
}

}  // namespace

namespace urdf2tsd::testing {
namespace {

namespace fs = std::filesystem;

// A collision mesh in a package named like the folder it is expected to sit in.
const char* kArm = R"(<robot name="arm"><link name="base"><collision><geometry><mesh filename="package://arm/meshes/base.stl"/>
    </geometry></collision></link></robot>)";

fs::path arm_mesh(const tsd::World& world) {
    return std::get<tsd::assets::MeshSource::Path>(world.assets.meshes.at("package://arm/meshes/base.stl").source.value).path;
}

TEST(PackageFolders, APackageWithoutAManifestIsTheNearestFolderOfItsName) {
    // A ROS description package copied without its package.xml.
    common_compiler::MemoryFiles files;
    // There is no manifest here, so the package can be found only by its folder name together with
    // this file.
    files.add("/ws/arm/meshes/base.stl", "solid");
    // The folder `arm` is one level above `/ws/arm/urdf`, and two levels above the directory used
    // in the next check.
    EXPECT_EQ(arm_mesh(load(kArm, fs::path("/ws/arm/urdf/arm.urdf"), files)), "../meshes/base.stl");
    EXPECT_EQ(arm_mesh(load(kArm, fs::path("/ws/arm/robots/urdf/arm.urdf"), files)), "../../meshes/base.stl");
    // The same search with a relative source path. The lambda builds a file set that holds only
    // the relative name, so the absolute entry above cannot satisfy it.
    EXPECT_EQ(arm_mesh(load(kArm, fs::path("arm/urdf/arm.urdf"), [] {
                  common_compiler::MemoryFiles relative;
                  relative.add("arm/meshes/base.stl", "solid");
                  return relative;
              }())),
              "../meshes/base.stl");
    // The folder's file must be there; otherwise the path stays the one
    // under the URDF file's directory, which the error then names.
    EXPECT_EQ(arm_mesh(load(kArm, fs::path("/ws/other/urdf/arm.urdf"), files)), "arm/meshes/base.stl");
    // Looked for in two places and found in neither, the load fails naming
    // the URI and both.
    EXPECT_EQ(load_error(kArm, fs::path("/ws/arm/urdf/arm.urdf"), {}),
              "Invalid path `package://arm/meshes/base.stl`: no such file in the places searched: "
              "/ws/arm/urdf/arm/meshes/base.stl, /ws/arm/meshes/base.stl (<mesh> of the <collision> of link `base` in "
              "`/ws/arm/urdf/arm.urdf`)");
}

TEST(PackageFolders, AFileUnderTheUrdfFilesDirectoryOrAManifestsRootWins) {
    common_compiler::MemoryFiles files;
    files.add("/ws/arm/meshes/base.stl", "solid");
    // Both candidates exist now, and the one below the URDF directory is preferred to the one in
    // the ancestor folder.
    files.add("/ws/arm/urdf/arm/meshes/base.stl", "solid");
    EXPECT_EQ(arm_mesh(load(kArm, fs::path("/ws/arm/urdf/arm.urdf"), files)), "arm/meshes/base.stl");
    // A manifest naming the package decides, even where its file is missing.
    common_compiler::MemoryFiles manifested;
    manifested.add("/ws/arm/meshes/base.stl", "solid");
    // This manifest makes `/ws/arm/urdf` the package root, so the result is `meshes/base.stl`
    // although the only mesh lies in `/ws/arm/meshes`.
    manifested.add("/ws/arm/urdf/package.xml", "<package><name>arm</name></package>");
    EXPECT_EQ(arm_mesh(load(kArm, fs::path("/ws/arm/urdf/arm.urdf"), manifested)), "meshes/base.stl");
}

TEST(PackageUri, ARefusedUriNamesTheElementAndTheUrdfFile) {
    // One malformed URI is placed in a collision mesh, a visual mesh and a material texture, so
    // the messages differ only in the element they name.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<link name="base"><collision><geometry><mesh filename="package:///a.stl"/></geometry></collision></link>)",
         "<mesh> of the <collision> of link `base`"},
        {R"(<link name="base"><visual><geometry><mesh filename="package:///a.stl"/></geometry></visual></link>)",
         "<mesh> of the <visual> of link `base`"},
        {R"(<material name="skin"><texture filename="package:///a.stl"/></material><link name="base"/>)",
         "<texture> of material `skin`"},
    };
    for (const auto& [body, element] : cases) {
        EXPECT_EQ(load_error(robot(body), fs::path("/ws/r.urdf")),
                  "Invalid path `package:///a.stl`: invalid package URI: package name must be non-empty (" + element +
                      " in `/ws/r.urdf`)");
        // Without a source path the element is still named, but the part about the file is
        // dropped.
        EXPECT_EQ(load_error(robot(body)),
                  "Invalid path `package:///a.stl`: invalid package URI: package name must be non-empty (" + element + ")");
    }
}

}  // namespace
}  // namespace urdf2tsd::testing
