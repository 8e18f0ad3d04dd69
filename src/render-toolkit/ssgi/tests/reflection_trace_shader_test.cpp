// The reflection tracer on planes ray-cast here: a mirror floor sees the
// wall pixel its mirror ray meets (computed by reflecting the camera ray),
// a wall whose normal faces along the ray is no hit, rays that run back out
// of the viewport miss with their direction kept, glossy rays carry a
// usable reciprocal pdf, the sky writes zeros without touching the pdf, and
// an empty ray list writes nothing.

#include "ssgi_test_scene.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

// The 64 x 64 viewport sits at (12, 5) inside the larger 80 x 72 target, and the two offsets
// differ, so a pass that drops the viewport origin or swaps its axes reads the wrong texels.
constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 12, kY0 = 5, kSize = 64;
constexpr std::uint32_t kRough = 128;  // perceptual roughness about 0.5

// A plane holds the view-space points whose dot product with the normal equals the offset: the
// floor is y = -1, the wall z = -4, with the camera at the origin looking down -z.
const ScenePlane kFloor{Eigen::Vector3f::UnitY(), -1.0f};
const ScenePlane kWall{Eigen::Vector3f::UnitZ(), -4.0f, kRough};

class ReflectionTraceShaderTest : public PreRayShaderTest {
protected:
    /// Draws `planes`, with each pixel's last-frame light encoding the pixel itself: (x / 64, y / 64, 0.25).
    SceneImages prepare(const PreRayView& v, const std::vector<ScenePlane>& planes) {
        SceneImages scene = draw_scene(v, kX0, kY0, planes);
        upload(v.depth, scene.depth);
        upload(v.gbuffer, scene.gbuffer);
        std::vector<Eigen::half> light;
        for (std::uint32_t y = 0; y < v.height; ++y) {
            for (std::uint32_t x = 0; x < v.width; ++x) {
                // Multiples of 1/64 below 1 are exact in half floats, so colour * 64 gives back
                // the pixel a ray hit. The alpha of 1 is what the tests take as the mark of a hit.
                for (const float c : {float(x) / 64.0f, float(y) / 64.0f, 0.25f, 1.0f}) light.push_back(Eigen::half(c));
            }
        }
        upload(v.radiance, light);
        passes->set_records(scene_view_record(v, kX0, kY0), {}, {}, settings_of(v));
        return scene;
    }

    void trace_compacted(const PreRayView& v, RayKind kind) {
        // Each pass feeds the next: the list of rays for `kind` has to exist before the indirect
        // arguments are derived from it, and the trace runs last. TracerListShaderTest leaves out
        // `compact` because it writes that list itself.
        run([&](gpu::CommandRecorder& r) {
            passes->depth_pyramid(r, v);
            passes->surface_tags(r, v);
            passes->compact(r, v, kind);
            passes->indirect_arguments(r, v);
            passes->trace(r, v, kind);
        });
    }
};

/// Where the mirror ray of floor pixel (x, y) meets the wall, in viewport pixels.
Eigen::Vector2f mirror_image_on_wall(const PreRayView& v, std::uint32_t x, std::uint32_t y) {
    const Eigen::Vector3f ray = pixel_ray(v, float(x), float(y));
    // Scales the ray until y = -1, which needs a ray pointing down, as a floor pixel's does. For
    // the ray (0, -0.5, -1) the floor point is (0, -1, -2).
    const Eigen::Vector3f on_floor = ray * (-1.0f / ray.y());
    const Eigen::Vector3f mirrored(ray.x(), -ray.y(), ray.z());
    // Solves for z = -4 along the mirrored ray. Continuing the example, (0, 0.5, -1) from (0, -1,
    // -2) gives s = (-4 + 2) / -1 = 2 and the wall point (0, 0, -4).
    const float s = (kWall.offset - on_floor.z()) / mirrored.z();
    return project_to_pixel(v, on_floor + mirrored * s);
}

TEST_F(ReflectionTraceShaderTest, AMirrorFloorSeesTheWallPixelItsMirrorRayMeets) {
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    const SceneImages scene = prepare(v, {kFloor, kWall});
    trace_compacted(v, RayKind::mirror);

    const std::vector<Eigen::Vector4f> colour = read_rgba(v.reflection_noisy);
    const std::vector<Eigen::Vector4f> ray = read_rgba(v.reflection_pdf);
    std::size_t floor = 0, hits = 0, misplaced = 0, wrong_pdf = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y} * kSize + x;
            // `plane_of` holds the index into the list given to `prepare`, so 0 is the floor here,
            // and -1 stands for the sky.
            if (scene.plane_of[i] != 0) continue;
            ++floor;
            // The mirror ray in view space, and the 1e-6 of a mirror in half floats.
            const Eigen::Vector3f r = Eigen::Vector3f(pixel_ray(v, float(x), float(y)).cwiseProduct(Eigen::Vector3f(1, -1, 1))).normalized();
            // Checked before the hit test, so a floor ray that misses must store its direction
            // too. Half floats this small are multiples of 2^-24, about 6e-8: 1e-6 falls between
            // 9.54e-7 and 1.013e-6, and the tolerance of 5e-8 admits either neighbour.
            wrong_pdf += (ray[i].head<3>() - r).cwiseAbs().maxCoeff() > 3e-3f || std::abs(ray[i].w() - 1e-6f) > 5e-8f;
            if (colour[i].w() != 1.0f) continue;
            ++hits;
            const Eigen::Vector2f seen(colour[i].x() * 64.0f, colour[i].y() * 64.0f);
            // The light names whole pixels, so the computed position is floored before comparing.
            // A march through the depth buffer may stop slightly off the exact point, hence the
            // two pixels of slack.
            misplaced += (seen - mirror_image_on_wall(v, x, y).array().floor().matrix()).cwiseAbs().maxCoeff() > 2.0f;
        }
    }
    // Without enough floor pixels the zero counts below would hold trivially.
    ASSERT_GT(floor, 500u);
    EXPECT_GE(hits, floor * 9 / 10);
    EXPECT_EQ(misplaced, 0u);
    EXPECT_EQ(wrong_pdf, 0u);
}

TEST_F(ReflectionTraceShaderTest, AHitOnASurfaceFacingAlongTheRayIsAMiss) {
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    ScenePlane turned = kWall;
    // Only the shading normal turns; the wall's plane stays at z = -4. Floor rays travel towards
    // -z, so their dot product with this normal is positive. The same layout with the normal
    // unturned must hit for nine tenths of the floor, which ties the zero hits here to the normal.
    turned.shading_normal = -Eigen::Vector3f::UnitZ();
    const SceneImages scene = prepare(v, {kFloor, turned});
    trace_compacted(v, RayKind::mirror);

    const std::vector<Eigen::Vector4f> colour = read_rgba(v.reflection_noisy);
    std::size_t floor = 0, hits = 0;
    for (std::size_t i = 0; i < colour.size(); ++i) {
        if (scene.plane_of[i] != 0) continue;
        ++floor;
        // Compares all four channels, so a miss has to be black with alpha 0, not just alpha 0.
        hits += colour[i] != Eigen::Vector4f::Zero();
    }
    ASSERT_GT(floor, 500u);
    EXPECT_EQ(hits, 0u);
}

TEST_F(ReflectionTraceShaderTest, MirrorRaysRunningOutOfTheViewportMissAndKeepTheirDirection) {
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    ScenePlane mirror_wall = kWall;
    // At roughness 0 the wall belongs to the mirror rays. The loop below expects a stored
    // direction at every pixel, so none may be left out of the list.
    mirror_wall.roughness = 0;
    prepare(v, {mirror_wall});
    trace_compacted(v, RayKind::mirror);

    const std::vector<Eigen::Vector4f> colour = read_rgba(v.reflection_noisy);
    const std::vector<Eigen::Vector4f> ray = read_rgba(v.reflection_pdf);
    std::size_t hits = 0, wrong_ray = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y} * kSize + x;
            hits += colour[i] != Eigen::Vector4f::Zero();
            // Reflection in a plane of constant z flips z alone: a ray heading for the wall at -z
            // comes back at +z, towards and past the camera, where there is no depth to meet.
            const Eigen::Vector3f r = Eigen::Vector3f(pixel_ray(v, float(x), float(y)).cwiseProduct(Eigen::Vector3f(1, 1, -1))).normalized();
            wrong_ray += (ray[i].head<3>() - r).cwiseAbs().maxCoeff() > 3e-3f || std::abs(ray[i].w() - 1e-6f) > 5e-8f;
        }
    }
    EXPECT_EQ(hits, 0u);
    EXPECT_EQ(wrong_ray, 0u);
}

TEST_F(ReflectionTraceShaderTest, GlossyRaysLeaveTheSurfaceWithAUsableReciprocalPdf) {
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    ScenePlane rough_floor = kFloor;
    rough_floor.roughness = kRough;
    const SceneImages scene = prepare(v, {rough_floor, kWall});
    trace_compacted(v, RayKind::glossy);

    const std::vector<Eigen::Vector4f> colour = read_rgba(v.reflection_noisy);
    const std::vector<Eigen::Vector4f> ray = read_rgba(v.reflection_pdf);
    std::size_t tagged = 0, unusable = 0, not_unit = 0, upward = 0, hits = 0, hits_below = 0;
    for (std::size_t i = 0; i < ray.size(); ++i) {
        if (scene.plane_of[i] < 0) continue;
        ++tagged;
        // Written as a negated range so that a NaN counts as unusable, as do zero, negative values
        // and infinity. 65504 is the largest finite half float.
        unusable += !(ray[i].w() > 0.0f && ray[i].w() <= 65504.0f);
        not_unit += std::abs(ray[i].head<3>().norm() - 1.0f) > 5e-3f;
        const Eigen::Vector3f n = scene.plane_of[i] == 0 ? kFloor.normal : kWall.normal;
        upward += ray[i].head<3>().dot(n) > 0.0f;
        if (colour[i].w() == 1.0f) {
            ++hits;
            // What a floor ray meets lies above it in the view.
            hits_below += scene.plane_of[i] == 0 && colour[i].y() * 64.0f > float(i / kSize);
        }
        EXPECT_TRUE(colour[i].w() == 0.0f || colour[i].w() == 1.0f) << i;
    }
    ASSERT_GT(tagged, 4000u);
    EXPECT_EQ(unusable, 0u);
    EXPECT_EQ(not_unit, 0u);
    // Up to a twentieth of the sampled directions may point below the surface. Multiplying before
    // dividing keeps the integer bound from collapsing to 0.
    EXPECT_GE(upward, tagged * 95 / 100);
    EXPECT_GT(hits, tagged / 8);
    EXPECT_EQ(hits_below, 0u);
}

/// A floor under the sky with rays listed by hand: one on the sky, one on the floor.
class TracerListShaderTest : public ReflectionTraceShaderTest, public ::testing::WithParamInterface<RayKind> {};

TEST_P(TracerListShaderTest, TheSkyWritesZerosTheListsEndIsRespectedAndAnEmptyListWritesNothing) {
    const RayKind kind = GetParam();
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    const SceneImages scene = prepare(v, {kFloor});
    const Eigen::Vector2i sky(10, 5), floor(30, 60), unlisted(40, 60);
    ASSERT_EQ(scene.plane_of[std::size_t(sky.y()) * kSize + std::size_t(sky.x())], -1);
    ASSERT_EQ(scene.plane_of[std::size_t(floor.y()) * kSize + std::size_t(floor.x())], 0);
    // Indirect rays write their colour to a different image from the two reflection kinds, while
    // `reflection_pdf` is checked for all three.
    const gpu::Image& colour_image = kind == RayKind::indirect ? v.noisy : v.reflection_noisy;
    // The uploaded light never exceeds 1, so a 7 that survives the trace shows a texel that was
    // not written.
    const std::vector<Eigen::half> sentinel(std::size_t{kSize} * kSize * 4, Eigen::half(7.0f));

    for (const std::uint32_t count : {2u, 0u}) {
        SCOPED_TRACE(count);
        // Refilled for each count; otherwise the texels written with two rays would show up as
        // changes in the run with none.
        upload(colour_image, sentinel);
        upload(v.reflection_pdf, sentinel);
        // y goes in the high 16 bits and x in the low ones: the sky pixel (10, 5) becomes 5 *
        // 65536 + 10 = 327690.
        const auto packed = [](const Eigen::Vector2i& p) { return std::uint32_t(p.y()) << 16 | std::uint32_t(p.x()); };
        // The third entry lies beyond the count.
        const std::vector<std::uint32_t> rays{packed(sky), packed(floor), packed(unlisted)};
        // Entry k describes ray k: flags from bit 8 up, the roughness byte below. 6 sets the
        // glossy flag 2 and the diffuse flag 4, giving 6 * 256 + 128 = 1664; the sky has no flags.
        const std::vector<std::uint32_t> tags{0u, 6u << 8 | kRough, 6u << 8 | kRough};
        const std::vector<std::uint32_t> counters{count, 0u, 0u};
        context->write_buffer(v.rays, 0, std::as_bytes(std::span(rays)));
        context->write_buffer(v.tag_list, 0, std::as_bytes(std::span(tags)));
        context->write_buffer(v.counters, 0, std::as_bytes(std::span(counters)));
        // `compact` must stay out of this sequence, since it would replace the list written above.
        run([&](gpu::CommandRecorder& r) {
            passes->depth_pyramid(r, v);
            passes->surface_tags(r, v);
            passes->indirect_arguments(r, v);
            passes->trace(r, v, kind);
        });
        const std::vector<Eigen::Vector4f> colour = read_rgba(colour_image);
        const std::vector<Eigen::Vector4f> pdf = read_rgba(v.reflection_pdf);
        const auto at = [](const std::vector<Eigen::Vector4f>& image, const Eigen::Vector2i& p) {
            return image[std::size_t(p.y()) * kSize + std::size_t(p.x())];
        };
        std::size_t changed = 0;
        for (std::size_t i = 0; i < colour.size(); ++i) {
            const Eigen::Vector2i p(int(i % kSize), int(i / kSize));
            // With a count of 0 nothing is skipped, so even the sky and floor pixels must keep
            // their 7s.
            if (count == 2 && (p == sky || p == floor)) continue;
            changed += colour[i] != Eigen::Vector4f::Constant(7.0f) || pdf[i] != Eigen::Vector4f::Constant(7.0f);
        }
        EXPECT_EQ(changed, 0u);
        if (count == 2) {
            EXPECT_EQ(at(colour, sky), Eigen::Vector4f::Zero());
            EXPECT_EQ(at(pdf, sky), Eigen::Vector4f::Constant(7.0f));
            EXPECT_NE(at(colour, floor), Eigen::Vector4f::Constant(7.0f));
            // Compares two truth values: the pdf must change for mirror and glossy rays and must
            // stay as it was for indirect ones.
            EXPECT_EQ(at(pdf, floor) != Eigen::Vector4f::Constant(7.0f), kind != RayKind::indirect);
        }
    }
}

std::string tracer_name(const ::testing::TestParamInfo<RayKind>& info) {
    constexpr std::array<const char*, 3> kNames{"Mirror", "Glossy", "Indirect"};
    // Indexed by the enumerator's value, so the names must follow the order of RayKind, and a
    // further kind needs a further name here or the read runs past the array.
    return kNames[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Tracers, TracerListShaderTest, ::testing::Values(RayKind::mirror, RayKind::glossy, RayKind::indirect), tracer_name);

}  // namespace
}  // namespace render_toolkit::ssgi::testing
