#pragma once

// The articulated robot of the reader's tests with a visual mesh on every
// link: a grid of triangles split into two material subsets bound to two
// preview-surface materials.

#include "test_support/usd/robot_usda.hpp"

#include <fmt/format.h>

#include <string>

namespace usd2tsd::testing {

/// A grid mesh of `rows` × `columns` quads, each two triangle faces; the
/// first half of the faces is red, the rest blue.
inline std::string grid_mesh(int rows, int columns, const std::string& root) {
    std::string points, indices, red, blue;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            points += fmt::format("{}({}, {}, 0.06)", points.empty() ? "" : ", ", 0.4 * c / columns - 0.2,
                                  0.1 * r / rows - 0.05);
    const int faces = 2 * rows * columns;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
            indices += fmt::format("{}{}, {}, {}, {}, {}, {}", indices.empty() ? "" : ", ", a, b, e, a, e, d);
        }
    std::string counts;
    for (int f = 0; f < faces; ++f) {
        counts += f == 0 ? "3" : ", 3";
        (f < faces / 2 ? red : blue) += fmt::format("{}{}", (f < faces / 2 ? red : blue).empty() ? "" : ", ", f);
    }
    return fmt::format("        def Mesh \"skin\" {{\n"
                       "            point3f[] points = [{0}]\n"
                       "            int[] faceVertexCounts = [{1}]\n"
                       "            int[] faceVertexIndices = [{2}]\n"
                       "            def GeomSubset \"red\" {{\n"
                       "                uniform token elementType = \"face\"\n"
                       "                uniform token familyName = \"materialBind\"\n"
                       "                int[] indices = [{3}]\n"
                       "                rel material:binding = <{5}/Looks/Red>\n"
                       "            }}\n"
                       "            def GeomSubset \"blue\" {{\n"
                       "                uniform token elementType = \"face\"\n"
                       "                uniform token familyName = \"materialBind\"\n"
                       "                int[] indices = [{4}]\n"
                       "                rel material:binding = <{5}/Looks/Blue>\n"
                       "            }}\n"
                       "        }}\n",
                       points, counts, indices, red, blue, root);
}

inline std::string preview_material(const std::string& name, const std::string& colour, const std::string& root) {
    return fmt::format("        def Material \"{0}\" {{\n"
                       "            token outputs:surface.connect = <{2}/Looks/{0}/preview.outputs:surface>\n"
                       "            def Shader \"preview\" {{\n"
                       "                uniform token info:id = \"UsdPreviewSurface\"\n"
                       "                color3f inputs:diffuseColor = ({1})\n"
                       "                token outputs:surface\n"
                       "            }}\n"
                       "        }}\n",
                       name, colour, root);
}

/// `text` with the grid mesh before every link's box visual and the two
/// materials beside "Steel", under the layer's root prim `root`.
inline std::string with_meshes(std::string text, int rows, int columns, const std::string& root = "/Robot") {
    const std::string mesh = grid_mesh(rows, columns, root);
    const std::string visual = "        def Cube \"visual\" {";
    for (std::size_t at = text.find(visual); at != std::string::npos; at = text.find(visual, at + mesh.size() + 1)) {
        text.insert(at, mesh);
    }
    const std::string steel = "        def Material \"Steel\" {\n        }\n";
    const std::size_t looks = text.find(steel);
    if (looks != std::string::npos)
        text.insert(looks + steel.size(), preview_material("Red", "0.8, 0.1, 0.1", root) +
                                                preview_material("Blue", "0.1, 0.1, 0.8", root));
    return text;
}

/// The flat robot layer of `links` links with meshes of `rows` × `columns` quads.
inline std::string mesh_robot_usda(int links, int rows, int columns) {
    return with_meshes(usd_fixtures::robot_usda(links).flat, rows, columns);
}

}  // namespace usd2tsd::testing
