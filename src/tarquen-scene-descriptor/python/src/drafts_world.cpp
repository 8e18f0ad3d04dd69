// The drafts and Python classes of the world, its collision pairs, statistics, compile options and keyframes.

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/python/world_draft.hpp"
#include "tarquen_scene_descriptor/world.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_WORLD(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_WORLD(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)
template PyDraft<World> PyDraft<World>::from_native(const World&);
template World PyDraft<World>::to_native() const;

}  // namespace tarquen_scene_descriptor::pybindings
