#pragma once

// The first ten layouts and a view's first ten bind groups are one list: each
// of those groups is the one group of the layout of its name. Both enums
// begin with it (SsgiLayout in pipelines.hpp, SsgiBindGroup in
// view_bind_groups.hpp), so that the two orders cannot drift apart.
#define RENDER_TOOLKIT_SSGI_LAYOUT_GROUPS \
    common, hi_z, hi_z_additional, surface_tags, prepare, ssr, ssr_spatial, indirect_spatial, ssid, temporal
