// Decoding Gaussian-splat clouds from PLY and .gcloud bytes.

#include <splat_render/cloud_files.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace splat_render {
namespace {

/// One splat of the common layout, its properties named in `order`.
struct PlySplat {
    // The defaults are stored values, not decoded ones: a logit of 0 is an opacity of 0.5, a log
    // scale of 0 is a scale of 1, and the rotation is the identity with w first.
    float x = 0, y = 0, z = 0;
    float opacity_logit = 0;
    float log_scale[3] = {0, 0, 0};
    float rot[4] = {1, 0, 0, 0};
    float dc[3] = {0, 0, 0};
    std::vector<float> rest;

    // Looks a value up by its PLY name, so that the writers below can follow any property order.
    // Single-digit suffixes are read from the last character; what matches no other name is taken
    // as `f_rest_N`, whose number starts after seven characters, so `f_rest_12` gives `rest[12]`.
    float value(const std::string& name) const {
        if (name == "x") return x;
        if (name == "y") return y;
        if (name == "z") return z;
        if (name == "opacity") return opacity_logit;
        if (name.starts_with("scale_")) return log_scale[name.back() - '0'];
        if (name.starts_with("rot_")) return rot[name.back() - '0'];
        if (name.starts_with("f_dc_")) return dc[name.back() - '0'];
        return rest[static_cast<std::size_t>(std::stoi(name.substr(7)))];
    }
};

// The 14 basic names are shuffled on purpose: a reader that relies on a fixed order instead of the
// header would mix up the values. As floats they make 56 bytes per splat.
std::vector<std::string> properties(std::size_t rest) {
    std::vector<std::string> names{"rot_2", "scale_1", "x", "f_dc_0", "opacity", "y", "rot_0", "scale_0", "f_dc_2",
                                   "z",     "rot_3",   "f_dc_1", "scale_2", "rot_1"};
    for (std::size_t k = 0; k < rest; ++k) names.push_back(fmt::format("f_rest_{}", k));
    return names;
}

// Declares the properties in the order of `names`, which the values after it must follow. The one
// called `wide` is declared as double, the others as float.
std::string header(const std::string& format, std::size_t count, const std::vector<std::string>& names, const std::string& wide = "") {
    std::string text = fmt::format("ply\nformat {} 1.0\nelement vertex {}\n", format, count);
    for (const std::string& name : names) text += fmt::format("property {} {}\n", name == wide ? "double" : "float", name);
    return text + "end_header\n";
}

// With `y` as a double, a splat without rest coefficients takes 13 * 4 + 8 = 60 bytes; each rest
// coefficient adds 4.
std::vector<std::byte> binary_ply(const std::vector<PlySplat>& splats, std::size_t rest = 0) {
    const std::vector<std::string> names = properties(rest);
    // One property as double: the reader takes either width.
    const std::string text = header("binary_little_endian", splats.size(), names, "y");
    std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(text.data()), reinterpret_cast<const std::byte*>(text.data()) + text.size());
    for (const PlySplat& splat : splats) {
        for (const std::string& name : names) {
            std::byte raw[8];
            if (name == "y") {
                const double v = splat.value(name);
                std::memcpy(raw, &v, 8);
                bytes.insert(bytes.end(), raw, raw + 8);
            } else {
                const float v = splat.value(name);
                std::memcpy(raw, &v, 4);
                bytes.insert(bytes.end(), raw, raw + 4);
            }
        }
    }
    return bytes;
}

std::vector<std::byte> ascii_ply(const std::vector<PlySplat>& splats) {
    const std::vector<std::string> names = properties(0);
    std::string text = header("ascii", splats.size(), names);
    for (const PlySplat& splat : splats) {
        // Nine significant digits are enough for a float to read back as the same value, so the
        // ASCII and binary files describe the same splat.
        for (const std::string& name : names) text += fmt::format("{:.9g} ", splat.value(name));
        text += "\n";
    }
    return {reinterpret_cast<const std::byte*>(text.data()), reinterpret_cast<const std::byte*>(text.data()) + text.size()};
}

/// `count` ASCII values of 0.
std::string ascii_zeros(std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += "0 ";
    return text;
}

// Copies by size rather than up to a terminator, so the zero bytes that some cases append as a
// payload are kept.
std::vector<std::byte> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), reinterpret_cast<const std::byte*>(text.data()) + text.size()};
}

PlySplat sample_splat() {
    PlySplat splat;
    splat.x = 1.5f;
    splat.y = -2.0f;
    splat.z = 0.25f;
    // 1 / (1 + 1/3) = 0.75, the opacity the first test expects.
    splat.opacity_logit = std::log(3.0f);  // sigmoid: 0.75
    splat.log_scale[0] = std::log(0.2f);
    splat.log_scale[1] = std::log(0.05f);
    splat.log_scale[2] = std::log(1.0f);
    // Not unit length: the reader normalises it.
    splat.rot[0] = 2.0f * std::cos(0.3f);
    // Cosine and sine of the half angle 0.3, in w and z, make a turn of 0.6 about the z axis; the
    // factor 2 is the length to be normalised away.
    splat.rot[3] = 2.0f * std::sin(0.3f);
    splat.dc[0] = 1.0f;
    splat.dc[1] = -0.5f;
    splat.dc[2] = 0.0f;
    return splat;
}

// Returns the message of a refused file, or an empty text when the bytes decode, which then fails
// the caller's prefix check. Exceptions of another type pass through and fail the test.
std::string error_of(const std::vector<std::byte>& bytes, std::string_view file) {
    try {
        decode_cloud(bytes, file);
    } catch (const CloudError& error) {
        return error.what();
    }
    return "";
}

// Runs one splat through both encodings and compares decoded values, not stored ones: opacity
// after the sigmoid, scale after the exponential, rotation after normalising.
TEST(PlyCloud, LogitOpacityLogScaleAndWFirstRotationGiveTheSplatInBothEncodings) {
    for (const auto& [label, bytes] : {std::pair{"binary", binary_ply({sample_splat()})}, std::pair{"ascii", ascii_ply({sample_splat()})}}) {
        SCOPED_TRACE(label);
        const PlanarGaussian3d cloud = decode_cloud(bytes, "cloud.ply");
        ASSERT_EQ(cloud.size(), 1u);
        EXPECT_EQ(cloud.sh_degree, 0u);
        EXPECT_TRUE(cloud.positions[0].isApprox(Eigen::Vector3f(1.5f, -2.0f, 0.25f)));
        EXPECT_NEAR(cloud.opacities[0], 0.75f, 1e-6f);
        EXPECT_TRUE(cloud.scales[0].isApprox(Eigen::Vector3f(0.2f, 0.05f, 1.0f), 1e-5f));
        const Eigen::Quaternionf expected(Eigen::AngleAxisf(0.6f, Eigen::Vector3f::UnitZ()));
        EXPECT_NEAR(cloud.rotations[0].angularDistance(expected), 0.0f, 1e-5f);
        EXPECT_NEAR(cloud.rotations[0].norm(), 1.0f, 1e-6f);
        // Degree 0: 0.5 + C0·dc in every direction.
        const Eigen::Vector3f color = splat_color(cloud, 0, Eigen::Vector3f::UnitX());
        // A dc of 1 gives 0.5 + 0.282 = 0.782 in red, and -0.5 gives 0.5 - 0.141 = 0.359 in green.
        EXPECT_NEAR(color.x(), 0.5f + 0.2820948f, 1e-5f);
        EXPECT_NEAR(color.y(), 0.5f - 0.5f * 0.2820948f, 1e-5f);
        EXPECT_NEAR(color.z(), 0.5f, 1e-6f);
    }
}

// Nine rest coefficients are three per channel, which is degree 1. The expected colours are worked
// out by hand from the basis, so both the coefficient order and the signs are pinned.
TEST(PlyCloud, DegreeOneColourTurnsWithTheViewDirection) {
    PlySplat splat = sample_splat();
    // Channel-major rest coefficients: red's three, then green's, then blue's.
    splat.rest = {0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.0f, -0.4f, 0.0f, 0.4f};
    const PlanarGaussian3d cloud = decode_cloud(binary_ply({splat}, splat.rest.size()), "cloud.ply");
    ASSERT_EQ(cloud.sh_degree, 1u);
    constexpr float c0 = 0.2820948f, c1 = 0.4886025f;
    const auto expected = [&](const Eigen::Vector3f& d) {
        // The three degree-1 terms go with -y, +z and -x, in that order. For d = +x only the last
        // one counts: 0.782 - 0.4886 * 0.3 = 0.636.
        const float r = 0.5f + c0 * 1.0f - c1 * d.y() * 0.1f + c1 * d.z() * 0.2f - c1 * d.x() * 0.3f;
        const float g = 0.5f - c0 * 0.5f;
        const float b = 0.5f - c1 * d.y() * -0.4f - c1 * d.x() * 0.4f;
        // Negative channels are clamped to 0, but there is no upper limit.
        return Eigen::Vector3f(std::max(r, 0.0f), std::max(g, 0.0f), std::max(b, 0.0f));
    };
    const std::vector<Eigen::Vector3f> directions{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, -0.8f, 0.0f}};
    for (const Eigen::Vector3f& d : directions) {
        EXPECT_TRUE(splat_color(cloud, 0, d).isApprox(expected(d), 1e-5f)) << d.transpose();
    }
    // Opposite directions have to differ clearly, so a colour that ignores the direction cannot
    // pass. Red changes by 0.293 and blue by 0.391, a distance of about 0.489.
    EXPECT_GT((splat_color(cloud, 0, Eigen::Vector3f::UnitX()) - splat_color(cloud, 0, -Eigen::Vector3f::UnitX())).norm(), 0.3f);
}

// Each case damages one thing in a file and expects an error with the file's path and a specific
// reason, so that a refusal for some other cause does not count as a pass.
TEST(PlyCloud, RefusesFilesItCannotReadNamingTheFileAndTheReason) {
    const std::vector<std::string> names = properties(0);
    std::vector<std::string> without_opacity = names;
    std::erase(without_opacity, "opacity");
    const std::vector<std::byte> whole = binary_ply({sample_splat(), sample_splat()});
    // Two splats of 60 bytes are 120; cutting 5 leaves the 115 bytes named in the message.
    const std::vector<std::byte> truncated(whole.begin(), whole.end() - 5);
    // 2^62 splats of 56 bytes overflow 64 bits, and the product wraps to exactly 0. A size check
    // that multiplies without care would find the 60 bytes below sufficient.
    std::string huge = header("binary_little_endian", std::size_t{1} << 62, names);
    huge += std::string(60, '\0');
    const struct {
        std::string label;
        std::vector<std::byte> bytes;
        // The names in the ASCII reasons follow from the shuffled order: the third value is `x`
        // and the sixth is `y`. In the text that ends early, 25 zeros fill the 14 values of vertex
        // 0 and 11 of vertex 1, so the twelfth, `f_dc_1`, is the one without a value.
        std::string reason;
    } cases[] = {
        {"no opacity", bytes_of(header("binary_little_endian", 1, without_opacity) + std::string(60, '\0')), "missing PLY property `opacity`"},
        {"truncated", truncated, "it declares 2 splats of 60 bytes but holds 115 bytes after its header"},
        {"a count of 2^62", bytes_of(huge), "it declares 4611686018427387904 splats of 56 bytes"},
        {"big-endian", bytes_of(header("binary_big_endian", 1, names) + std::string(56, '\0')), "PLY format `binary_big_endian` is not read"},
        {"ascii short of values", bytes_of(header("ascii", 1000, names) + "0 0 0\n"), "it declares 1000 splats but its text holds fewer values"},
        {"no header end", bytes_of("ply\nformat ascii 1.0\n"), "missing PLY end_header"},
        {"no count", bytes_of("ply\nformat ascii 1.0\nelement vertex\nend_header\n"), "missing PLY vertex count"},
        {"a negative count", bytes_of("ply\nformat ascii 1.0\nelement vertex -1\nend_header\n"),
         "PLY vertex count `-1` is not a whole number of 0 or more"},
        {"a word for a count", bytes_of("ply\nformat ascii 1.0\nelement vertex abc\nend_header\n"),
         "PLY vertex count `abc` is not a whole number of 0 or more"},
        {"a count of 2^64", bytes_of("ply\nformat ascii 1.0\nelement vertex 18446744073709551616\nend_header\n"),
         "PLY vertex count `18446744073709551616` is above 18446744073709551615"},
        {"a count of 31 digits", bytes_of("ply\nformat ascii 1.0\nelement vertex 1234567890123456789012345678901\nend_header\n"),
         "PLY vertex count `1234567890123456789012345678901` is above 18446744073709551615"},
        {"an ascii value past a double", bytes_of(header("ascii", 1, names) + "0 0 1e999 0 0 0 0 0 0 0 0 0 0 0\n"),
         "vertex 0 property `x` value \"1e999\" at byte"},
        {"an ascii word for a value", bytes_of(header("ascii", 1, names) + "0 0 0 0 0 abc 0 0 0 0 0 0 0 0\n"),
         "vertex 0 property `y` value \"abc\" at byte"},
        {"an ascii text ending early", bytes_of(header("ascii", 2, names) + ascii_zeros(25) + std::string(10, ' ')),
         "vertex 1 property `f_dc_1`: the text ends before its value"},
    };
    for (const auto& c : cases) {
        const std::string error = error_of(c.bytes, "dir/cloud.ply");
        EXPECT_TRUE(error.starts_with("cannot read Gaussian cloud dir/cloud.ply: ")) << c.label << ": " << error;
        // Searched for anywhere in the message, as some reasons are only the part before details
        // such as a byte position.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
    }
}

// Four of six splats are spoiled, each in a different way, while the first and the last stay good.
// The decoder has to keep those two and report the rest in a single message with a count per
// cause.
TEST(PlyCloud, SplatsThatCannotBeDrawnAreDroppedAndCountedInOneWarning) {
    // Created before decoding, so that the warning is caught.
    vorrik_log::testing::LogCapture log("splat_render");
    std::vector<PlySplat> splats(6, sample_splat());
    // The exponential of minus infinity is 0, so the scale only becomes invalid once it is
    // decoded.
    splats[1].log_scale[2] = -std::numeric_limits<float>::infinity();  // zero scale
    // A NaN logit stays NaN through the sigmoid and is counted as an opacity outside (0, 1].
    splats[2].opacity_logit = std::numeric_limits<float>::quiet_NaN();
    // With x and y already 0 this leaves a zero quaternion, which has no direction to normalise
    // to.
    splats[3].rot[0] = splats[3].rot[3] = 0.0f;
    splats[4].x = std::numeric_limits<float>::infinity();
    const PlanarGaussian3d cloud = decode_cloud(binary_ply(splats), "bad.ply");
    ASSERT_EQ(cloud.size(), 2u);
    for (std::size_t i = 0; i < cloud.size(); ++i) {
        EXPECT_TRUE(cloud.positions[i].allFinite());
        EXPECT_TRUE((cloud.scales[i].array() > 0.0f).all());
        EXPECT_NEAR(cloud.rotations[i].norm(), 1.0f, 1e-6f);
    }
    // Checked first, so that a capture that is not in place shows up as such and not as a missing
    // warning.
    ASSERT_TRUE(log.installed());
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "bad.ply: dropped 4 of 6 splats: 1 with a position that is not finite, 1 with a rotation that is not finite or too "
                           "small to normalise, 1 with a zero, negative or non-finite scale, 1 with an opacity outside (0, 1]");
}

// Spoils decoded clouds in memory and writes them with `encode_gcloud`, which lets the bad values
// through, so the checks under test are those of `decode_gcloud`.
TEST(Gcloud, TheDropWarningNamesWhatIsWrongWithTheSplats) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas may not capture; `nan` is constexpr and can be
        // used without it. For `sh`, a degree 0 splat has three coefficients, and `i * 3 + 2` is
        // the last of splat `i`.
        void (*spoil)(PlanarGaussian3d&, std::size_t);
        const char* reason;
    } cases[] = {
        {"positions", [](PlanarGaussian3d& c, std::size_t i) { c.positions[i].y() = nan; }, "2 with a position that is not finite"},
        {"coefficients", [](PlanarGaussian3d& c, std::size_t i) { c.sh[i * 3 + 2] = nan; }, "2 with a colour coefficient that is not finite"},
        {"opacities", [](PlanarGaussian3d& c, std::size_t i) { c.opacities[i] = 2.0f; }, "2 with an opacity outside (0, 1]"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the messages of earlier cases out of the count.
        vorrik_log::testing::LogCapture log("splat_render");
        PlanarGaussian3d cloud = decode_cloud(binary_ply(std::vector<PlySplat>(3, sample_splat())), "good.ply");
        // Spoiling the first and the last of three leaves the middle one, so dropping has to work
        // at both ends of the arrays.
        c.spoil(cloud, 0);
        c.spoil(cloud, 2);
        const std::vector<std::byte> bytes = encode_gcloud(cloud);
        const PlanarGaussian3d read = decode_gcloud(bytes, "c.gcloud");
        EXPECT_EQ(read.size(), 1u) << c.name;
        ASSERT_EQ(log.messages().size(), 1u) << c.name;
        EXPECT_EQ(log.messages()[0], fmt::format("c.gcloud: dropped 2 of 3 splats: {}", c.reason)) << c.name;
    }
}

// Takes a cloud of the highest degree read through the binary format and back, and requires the
// same bits in every array, not merely close values.
TEST(Gcloud, WrittenFromAPlyLoadsBackBitExact) {
    PlySplat splat = sample_splat();
    // 45 coefficients are 15 per channel, which is degree 3: (3 + 1)^2 - 1 = 15.
    splat.rest.resize(45);
    // Values from -0.2 to 0.24, one per coefficient, so that a swapped or shifted coefficient
    // changes the result.
    for (std::size_t k = 0; k < splat.rest.size(); ++k) splat.rest[k] = 0.01f * static_cast<float>(k) - 0.2f;
    std::vector<PlySplat> splats(5, splat);
    for (std::size_t i = 0; i < splats.size(); ++i) splats[i].x = 0.37f * static_cast<float>(i);
    const PlanarGaussian3d from_ply = decode_cloud(binary_ply(splats, 45), "c.ply");
    ASSERT_EQ(from_ply.sh_degree, 3u);
    const std::vector<std::byte> file = encode_gcloud(from_ply);
    // The upper-case extension also checks that the format is chosen without regard to case.
    const PlanarGaussian3d back = decode_cloud(file, "c.GCLOUD");
    ASSERT_EQ(back.size(), from_ply.size());
    EXPECT_EQ(back.sh_degree, from_ply.sh_degree);
    const auto same_bits = [](const auto& a, const auto& b) {
        // The sizes are compared first, so `memcmp` does not read past the shorter array.
        // Comparing bytes also tells 0 from -0, which `==` would not.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    EXPECT_TRUE(same_bits(back.positions, from_ply.positions));
    EXPECT_TRUE(same_bits(back.rotations, from_ply.rotations));
    EXPECT_TRUE(same_bits(back.scales, from_ply.scales));
    EXPECT_TRUE(same_bits(back.opacities, from_ply.opacities));
    EXPECT_TRUE(same_bits(back.sh, from_ply.sh));
}

/// The ".gcloud" bytes of one splat with the rotation `q` (w, x, y, z), unchecked.
std::vector<std::byte> gcloud_with_rotation(const std::array<float, 4>& q) {
    PlanarGaussian3d cloud;
    cloud.positions = {Eigen::Vector3f(1, 2, 3)};
    // The constructor takes w first, although Eigen stores the coefficients as x, y, z, w.
    cloud.rotations = {Eigen::Quaternionf(q[0], q[1], q[2], q[3])};
    cloud.scales = {Eigen::Vector3f::Constant(0.1f)};
    cloud.opacities = {0.5f};
    cloud.sh = {0.1f, 0.2f, 0.3f};
    return encode_gcloud(cloud);
}

// Covers rotations whose squared norm leaves the range of normal floats. Four components of 1e-20
// square and sum to 4e-40, which is subnormal, and are dropped; 3e-19 gives 3.6e-37, still normal,
// and is kept. 1e20 squares to 1e40, past the float maximum, but has to be kept as well.
TEST(Gcloud, ARotationComesBackUnitAndSurvivesAnotherRoundTripBitForBitOrIsDropped) {
    const float subnormal_root = 1e-20f;  // its square, 1e-40, is a float subnormal
    const struct {
        const char* name;
        std::array<float, 4> rotation;
        bool kept;
    } cases[] = {
        {"nearly a half each", {0.4999668f, 0.4999668f, 0.4999668f, 0.4999668f}, true},
        {"a squared norm that is a float subnormal", {subnormal_root, subnormal_root, subnormal_root, subnormal_root}, false},
        {"one such component", {subnormal_root, 0, 0, 0}, false},
        {"small but normal", {3e-19f, -3e-19f, 3e-19f, 3e-19f}, true},
        {"a squared norm past the float range", {1e20f, 1e20f, -1e20f, 1e20f}, true},
        {"zero", {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanarGaussian3d first = decode_gcloud(gcloud_with_rotation(c.rotation), "c.gcloud");
        EXPECT_EQ(first.size(), c.kept ? 1u : 0u);
        // A dropped rotation has nothing to compare, and a wrong count was already reported above;
        // going on would index an empty array.
        if (first.size() != 1 || !c.kept) continue;
        EXPECT_NEAR(first.rotations[0].norm(), 1.0f, 1e-6f);
        // Normalised in double, where the squares of 1e20 and 3e-19 fit easily. The order is x, y,
        // z, w, as the quaternion's vector constructor expects.
        const Eigen::Vector4d direction = Eigen::Vector4d(c.rotation[1], c.rotation[2], c.rotation[3], c.rotation[0]).normalized();
        const Eigen::Quaternionf expected(Eigen::Vector4f(direction.cast<float>()));
        EXPECT_NEAR(first.rotations[0].angularDistance(expected), 0.0f, 1e-6f);
        const PlanarGaussian3d again = decode_gcloud(encode_gcloud(first), "again.gcloud");
        ASSERT_EQ(again.size(), 1u);
        // Normalising a rotation that is already normalised must not change a bit, or a file would
        // drift with each load and save.
        EXPECT_EQ(std::memcmp(again.rotations[0].coeffs().data(), first.rotations[0].coeffs().data(), sizeof(float) * 4), 0);
    }
}

// Random counterpart of the table above: what is kept must be unit length and must not change on a
// second trip. The fixed seed repeats the same inputs on each run.
TEST(Gcloud, ManyRotationsOfEveryMagnitudeComeBackUnitAndSurviveARoundTripBitForBit) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), exponent(-22.0f, 22.0f);
    std::size_t off = 0;
    for (int k = 0; k < 20000; ++k) {
        // Magnitudes run from 1e-22 to 1e22, spread evenly over the exponents, so squared norms
        // fall below and above the float range as well as inside it.
        const float magnitude = std::pow(10.0f, exponent(random));
        const std::array<float, 4> q{magnitude * unit(random), magnitude * unit(random), magnitude * unit(random), magnitude * unit(random)};
        const PlanarGaussian3d first = decode_gcloud(gcloud_with_rotation(q), "c.gcloud");
        // Rotations too small to normalise are dropped, which is allowed here; the table test
        // decides which ones have to be.
        if (first.size() != 1) continue;
        const PlanarGaussian3d again = decode_gcloud(encode_gcloud(first), "again.gcloud");
        // Adds 1 for each rotation that fails, so 20000 rounds end in one expectation. The size is
        // tested before `rotations[0]` is read, since an empty result has no such element.
        off += std::abs(first.rotations[0].norm() - 1.0f) > 1e-6f || again.size() != 1 ||
               std::memcmp(again.rotations[0].coeffs().data(), first.rotations[0].coeffs().data(), sizeof(float) * 4) != 0;
    }
    EXPECT_EQ(off, 0u);
}

// Patches single header fields of a valid file. The count, the degree and the version have to be
// checked against the file itself, not acted on as they stand.
TEST(Gcloud, RefusesAHeaderThatDisagreesWithTheFileBeforeAllocating) {
    const std::vector<std::byte> good = encode_gcloud(decode_cloud(binary_ply({sample_splat()}), "c.ply"));
    // Writes as many bytes as the type of `value` has, which is why the cases spell out 32-bit
    // values for the version at 8 and the degree at 12, and a 64-bit one for the count at 16.
    const auto with = [&](std::size_t offset, auto value) {
        std::vector<std::byte> bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
        return bytes;
    };
    const struct {
        std::string label;
        std::vector<std::byte> bytes;
        // One splat of degree 0 has 3 + 4 + 3 + 1 + 3 = 14 floats, the 56 bytes in the messages.
        // The last case holds PLY text under a .gcloud name: the extension picks the decoder, and
        // the magic then refuses it.
        std::string reason;
    } cases[] = {
        {"a count of 2^62", with(16, std::uint64_t{1} << 62), "it declares 4611686018427387904 splats of 56 bytes but holds 56 bytes"},
        {"one byte short", std::vector<std::byte>(good.begin(), good.end() - 1), "it declares 1 splats of 56 bytes but holds 55 bytes"},
        {"degree 4", with(12, std::uint32_t{4}), "spherical-harmonic degree 4 is above 3"},
        {"version 2", with(8, std::uint32_t{2}), ".gcloud version 2 is not read"},
        {"not a cloud", bytes_of("ply\nformat ascii 1.0\nend_header\n"), "it does not start with the .gcloud magic"},
    };
    for (const auto& c : cases) {
        const std::string error = error_of(c.bytes, "c.gcloud");
        EXPECT_TRUE(error.starts_with("cannot read Gaussian cloud c.gcloud: ")) << c.label << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
    }
}

}  // namespace
}  // namespace splat_render
