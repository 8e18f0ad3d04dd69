// A camera that moves sideways after its indirect light has settled: in the
// first frame at the new place, every pixel the old view did not see (floor
// behind the box it moved past, floor in from the edge) takes this frame's
// own light, with no trace of the history; the pixels it saw before still
// blend theirs; and the newly seen floor is lit about as a camera that stood
// there all along lights it. The move keeps every point's view depth, so
// only the disocclusion and the viewport rules tell the pixels apart. Which
// pixels are new comes from the camera's rays cast here.

#include "ssgi_scene_fixture.hpp"

#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

const SceneBox kBox{{-0.25f, 0.0f, 0.9f}, {0.15f, 0.6f, 1.3f}};
constexpr float kStep = -0.7f;

/// The first point the ray meets: the floor, the wall at x = 1 or the box.
std::optional<Eigen::Vector3f> first_hit(const Eigen::Vector3f& o, const Eigen::Vector3f& d, float wall_x) {
    float t = std::numeric_limits<float>::infinity();
    if (d.y() < 0.0f) t = -o.y() / d.y();
    if (d.x() > 0.0f) t = std::min(t, (wall_x - o.x()) / d.x());
    if (const std::optional<float> box = kBox.hit(o, d)) t = std::min(t, *box);
    if (!std::isfinite(t)) return std::nullopt;
    return o + d * t;
}

enum class Seen : std::uint8_t { sky, before, behind_the_box, in_from_the_edge };

/// Whether the point pixel (x, y) of `now` shows was in view of `before`.
Seen seen_before(const SceneView& now, const SceneView& before, std::uint32_t x, std::uint32_t y, float wall_x) {
    const std::optional<Eigen::Vector3f> point = first_hit(now.origin(), now.ray(float(x), float(y)), wall_x);
    if (!point) return Seen::sky;
    const Eigen::Vector2f then = before.pixel_of(*point);
    if (then.x() < 0.0f || then.y() < 0.0f || then.x() >= float(kSceneWidth) || then.y() >= float(kSceneHeight)) return Seen::in_from_the_edge;
    const std::optional<Eigen::Vector3f> seen = first_hit(before.origin(), before.ray(then.x() - 0.5f, then.y() - 0.5f), wall_x);
    return seen && (*seen - *point).norm() < 0.05f ? Seen::before : Seen::behind_the_box;
}

TEST_F(SsgiSceneTest, PixelsAMovingCameraNewlySeesTakeThisFramesLightAndTheOthersKeepTheirHistory) {
    scene();
    spawn_box(kBox, diffuse(Eigen::Vector3f::Ones()));
    // No blur after the blend, so that the blend's output and its input stay apart.
    ScreenSpaceGlobalIllumination settings;
    settings.gi_denoise_offset = 0;
    settings.r_denoise_offset = 0;
    const app::Transform start = default_placement();
    app::Transform end = start;
    end.translation += start.rotation * Eigen::Vector3f(kStep, 0.0f, 0.0f);
    const SceneCamera moving = spawn_view(start, settings);
    const SceneCamera still = spawn_view(end, settings);
    for (int frame = 0; frame < 40; ++frame) app.update();
    const SceneView before = view_of(moving.entity);
    world().get_mut<app::Transform>(moving.entity)->translation = end.translation;
    app.update();
    const SceneView now = view_of(moving.entity);

    const std::vector<Eigen::Vector4f> blended = view_texture(moving.entity, SsgiTexture::radiance);
    const std::vector<Eigen::Vector4f> current = view_texture(moving.entity, SsgiTexture::temp);
    const std::vector<Eigen::Vector4f> settled = view_texture(still.entity, SsgiTexture::radiance);
    std::vector<Seen> seen(std::size_t{kSceneWidth} * kSceneHeight);
    for (std::uint32_t y = 0; y < kSceneHeight; ++y) {
        for (std::uint32_t x = 0; x < kSceneWidth; ++x) seen[std::size_t{y} * kSceneWidth + x] = seen_before(now, before, x, y, kWallX);
    }
    std::size_t counts[4] = {}, taken[4] = {};
    Eigen::Vector3f new_light = Eigen::Vector3f::Zero(), settled_light = Eigen::Vector3f::Zero();
    for (std::uint32_t y = 2; y + 2 < kSceneHeight; ++y) {
        for (std::uint32_t x = 2; x + 2 < kSceneWidth; ++x) {
            const std::size_t i = std::size_t{y} * kSceneWidth + x;
            bool uniform = true;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) uniform = uniform && seen[std::size_t(int(y) + dy) * kSceneWidth + std::size_t(int(x) + dx)] == seen[i];
            }
            if (!uniform) continue;
            const auto k = static_cast<std::size_t>(seen[i]);
            ++counts[k];
            if (blended[i] == current[i]) ++taken[k];
            if (seen[i] == Seen::behind_the_box) {
                new_light += blended[i].head<3>();
                settled_light += settled[i].head<3>();
            }
        }
    }
    const auto count = [&](Seen s) { return counts[static_cast<std::size_t>(s)]; };
    const auto current_value = [&](Seen s) { return taken[static_cast<std::size_t>(s)]; };
    ASSERT_GT(count(Seen::behind_the_box), 40u);
    ASSERT_GT(count(Seen::in_from_the_edge), 500u);
    ASSERT_GT(count(Seen::before), 3000u);
    EXPECT_EQ(current_value(Seen::behind_the_box), count(Seen::behind_the_box));
    EXPECT_EQ(current_value(Seen::in_from_the_edge), count(Seen::in_from_the_edge));
    EXPECT_LT(current_value(Seen::before), count(Seen::before) / 10) << "the pixels seen before lost their history";
    EXPECT_LE((new_light - settled_light).norm(), 0.15f * settled_light.norm())
        << new_light.transpose() << " newly seen against " << settled_light.transpose() << " settled";
}

}  // namespace
}  // namespace render_toolkit::ssgi::testing
