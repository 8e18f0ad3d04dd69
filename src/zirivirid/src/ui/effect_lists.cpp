/*
 * Draws selectable lists for two render settings, the SSAO quality and the SSGI resolution. Each
 * writes the picked value through its reference and reports a real change through a flag, though
 * the two treat that flag differently.
 */
#include <zirivirid/ui/effect_lists.hpp>

#include <imgui.h>

#include <array>

namespace zirivirid::ui::effect_lists {

using Quality = render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel;

// The flag is only ever raised here, so the caller must clear it beforehand. Levels and names are
// matched by index and must keep the same order.
void ssao_quality_list(Quality& level, bool& changed) {
    const std::array<Quality, 4> levels{Quality{Quality::Low{}}, Quality{Quality::Medium{}}, Quality{Quality::High{}},
                                        Quality{Quality::Ultra{}}};
    const std::array<const char*, 4> names{"Low", "Medium", "High", "Ultra"};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const bool current = level == levels[i];
        if (ImGui::Selectable(names[i], current) && !current) {
            level = levels[i];
            changed = true;
        }
    }
}

void ssgi_resolution_list(std::uint32_t& divisor, bool& changed) {
    struct Entry {
        const char* name;
        std::uint32_t divisor;
    };
    constexpr std::array<Entry, 4> kEntries{{{"1:1", 1}, {"1:2", 2}, {"1:4", 4}, {"1:8", 8}}};
    bool any = false;
    for (const Entry& entry : kEntries) {
        const bool current = divisor == entry.divisor;
        // Clicking the entry already in use is no change. A divisor missing from the list leaves
        // all rows unmarked.
        if (ImGui::Selectable(entry.name, current) && !current) {
            divisor = entry.divisor;
            any = true;
        }
    }
    // Overwrites the flag on each call, clearing one set earlier.
    changed = any;
}

}  // namespace zirivirid::ui::effect_lists
