# Dear ImGui from Debian's libimgui-dev (1.86, no docking, 16-bit ImWchar).
# Its static library leaves the font rasteriser and the rectangle packer to
# libstb, so the target links both.
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(IMGUI_LIBRARY libimgui.a REQUIRED)
find_library(IMGUI_STB_LIBRARY stb REQUIRED)

add_library(imgui::imgui INTERFACE IMPORTED GLOBAL)
target_include_directories(imgui::imgui SYSTEM INTERFACE ${IMGUI_INCLUDE_DIR})
target_link_libraries(imgui::imgui INTERFACE ${IMGUI_LIBRARY} ${IMGUI_STB_LIBRARY})
