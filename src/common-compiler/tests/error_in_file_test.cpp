/*
 * Tests the helpers that put a file's name in front of an error: text_in_file works on plain text,
 * in_file on a LoadError whose case it keeps, and naming_file on whatever a callable throws.
 */
#include <common_compiler/error_in_file.hpp>

#include <gtest/gtest.h>

namespace common_compiler {
namespace {

TEST(ErrorInFile, ParseAndCompileTextsAreLedByTheFileOnce) {
    const std::filesystem::path file = "robots/arm.urdf";
    EXPECT_EQ(text_in_file(file, "Base link not found"), "robots/arm.urdf: Base link not found");
    // The text already names the file, so nothing is put in front.
    EXPECT_EQ(text_in_file(file, "Failed to parse URDF `robots/arm.urdf`: bad"), "Failed to parse URDF `robots/arm.urdf`: bad");
    // An empty path adds no prefix.
    EXPECT_EQ(text_in_file({}, "no file"), "no file");

    const LoadError parse = in_file(file, LoadError::parse("Start-end tags mismatch"));
    EXPECT_TRUE(parse.is<LoadError::Parse>());
    EXPECT_STREQ(parse.what(), "robots/arm.urdf: Start-end tags mismatch");
    const LoadError compile = in_file(file, LoadError::compile("invalid tendon name"));
    EXPECT_TRUE(compile.is<LoadError::Compile>());
    EXPECT_STREQ(compile.what(), "robots/arm.urdf: invalid tendon name");
    // The other cases name their own path.
    const LoadError extension = in_file(file, LoadError::invalid_extension("meshes/part.ply"));
    EXPECT_STREQ(extension.what(), "Invalid extension: meshes/part.ply");

    try {
        // The explicit return type is needed because a body that only throws would be deduced as
        // void.
        naming_file(file, []() -> int { throw LoadError::compile("Duplicate geom name found: `g`"); });
        FAIL() << "no error";
    } catch (const LoadError& e) {
        EXPECT_STREQ(e.what(), "robots/arm.urdf: Duplicate geom name found: `g`");
    }
    // Without an error, the callable's result is passed through.
    EXPECT_EQ(naming_file(file, [] { return 7; }), 7);
}

}  // namespace
}  // namespace common_compiler
