/*
 * Brings a loaded mesh into canonical form: unique vertices, triangles with three distinct corners
 * and a bounding box. canonicalize_mesh checks the input and then picks one of two routes. Meshes
 * with triangles are welded by exact attribute bits, stripped of degenerate triangles and
 * compacted to the vertices still in use; meshes without triangles are replaced by their convex
 * hull. Input that cannot be brought into this form raises CanonicalizeError, whose cases build
 * their own message text.
 */
#include "rararerud_mesh_cooking/toolkit/canonicalize.hpp"

#include "rararerud_mesh_cooking/toolkit/single_convex.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/interrupt.hpp>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <limits>

namespace rararerud_mesh_cooking::toolkit {

namespace {

constexpr std::string_view kTarget = "rararerud_mesh_cooking::toolkit::canonicalize";
namespace vf = vorrik_utils::format;
using tarquen_scene_descriptor::assets::MeshData;

// The attribute words of one vertex, in key order.
struct VertexKey {
    // Twelve words hold the fullest vertex: position 3, normal 3, texcoord 2 and tangent 4.
    std::array<std::uint32_t, 12> words{};
    std::size_t size = 0;

    template <class Vector>
    void push(const Vector& v) {
        for (Eigen::Index i = 0; i < v.size(); ++i) words[size++] = std::bit_cast<std::uint32_t>(v[i]);
    }
    // Compares bit patterns, not float values, so 0.0 and -0.0 count as different and nearly equal
    // vertices are not merged.
    bool operator==(const VertexKey& other) const {
        return size == other.size && std::memcmp(words.data(), other.words.data(), size * 4) == 0;
    }
};

// Works on the input mesh and on the unique lists alike, because both use the same field names.
// Keys from the two can be compared only while both hold the same set of optional attributes,
// pushed in this fixed order.
template <class Lists>
VertexKey key_of(const Lists& lists, std::size_t i) {
    VertexKey key;
    key.push(vorrik_utils::check::at(lists.vertices, i));
    if (lists.normal) key.push(vorrik_utils::check::at(*lists.normal, i));
    if (lists.texcoord) key.push(vorrik_utils::check::at(*lists.texcoord, i));
    if (lists.tangents) key.push(vorrik_utils::check::at(*lists.tangents, i));
    return key;
}

std::uint64_t hash_key(const VertexKey& key) {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < key.size; ++i) h = (h + key.words[i]) * 0xf1357aea2e62a9c5ull;
    // Multiplication mixes best into the high bits, while the table masks out the low ones; the
    // rotation brings the top 26 bits down to where the mask reads them.
    return std::rotl(h, 26);
}

std::size_t count_non_finite(const VertexKey& key) {
    std::size_t count = 0;
    // With the sign bit cleared, 0x7f7fffff is the largest finite float. Infinity is 0x7f800000
    // and NaNs lie above it, so one integer comparison catches both.
    for (std::size_t i = 0; i < key.size; ++i) count += (key.words[i] & 0x7fffffffu) > 0x7f7fffffu;
    return count;
}

// Output vertex indices in an open-addressing table sized once for the input.
class UniqueVertices {
public:
    // At least twice as many slots as input vertices, rounded up to a power of two: 3 vertices
    // give 8 slots, 4 give 16. An empty slot therefore remains at all times, which ends each
    // probe, and slots_.size() - 1 works as a mask.
    UniqueVertices(const MeshData& input) : slots_(std::bit_ceil(2 * input.vertices.size() + 1), kEmpty) {
        const std::size_t n = input.vertices.size();
        lists_.vertices.reserve(n);
        if (input.normal) lists_.normal.emplace().reserve(n);
        if (input.texcoord) lists_.texcoord.emplace().reserve(n);
        if (input.tangents) lists_.tangents.emplace().reserve(n);
    }

    // Returns the output index of an equal vertex, or appends vertex i and returns its new index.
    // Indices are handed out in first-seen order. The key must come from key_of on the same input
    // and i.
    std::uint32_t insert(const MeshData& input, std::size_t i, const VertexKey& key) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == kEmpty) {
                const auto index = static_cast<std::uint32_t>(lists_.vertices.size());
                slots_[slot] = index;
                lists_.vertices.push_back(input.vertices[i]);
                if (lists_.normal) lists_.normal->push_back((*input.normal)[i]);
                if (lists_.texcoord) lists_.texcoord->push_back((*input.texcoord)[i]);
                if (lists_.tangents) lists_.tangents->push_back((*input.tangents)[i]);
                return index;
            }
            // Slots hold only an index, so the stored vertex's key is rebuilt for the comparison;
            // on a mismatch the probe moves to the next slot and wraps at the end.
            if (key_of(lists_, slots_[slot]) == key) return slots_[slot];
        }
    }

    UniqueVertexLists& lists() { return lists_; }

private:
    static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
    UniqueVertexLists lists_;
    std::vector<std::uint32_t> slots_;
};

// Keeps the entries whose new_index is not the maximum value, in their old order, so the list
// stays parallel to the compacted vertices. An absent attribute stays absent.
template <class T>
void retain(std::optional<std::vector<T>>& list, const std::vector<std::uint32_t>& new_index) {
    if (!list) return;
    std::vector<T> kept;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (new_index[i] != std::numeric_limits<std::uint32_t>::max()) kept.push_back((*list)[i]);
    }
    *list = std::move(kept);
}

CanonicalMesh triangle_path(MeshData input, CanonicalizeStats& stats) {
    UniqueVertices unique(input);
    std::vector<std::uint32_t> weld(input.vertices.size());
    std::size_t non_finite = 0;
    for (std::size_t i = 0; i < input.vertices.size(); ++i) {
        vorrik_utils::check_interrupt_at(i);
        const VertexKey key = key_of(input, i);
        non_finite += count_non_finite(key);
        // After the first non-finite value, welding stops but counting goes on, so the error
        // reports the total for the mesh. The gaps left in weld are never read, because the throw
        // below comes first.
        if (non_finite == 0) weld[i] = unique.insert(input, i, key);
    }
    if (non_finite != 0) throw CanonicalizeError(CanonicalizeError::NonFiniteAttributes{input.name, non_finite});

    UniqueVertexLists& lists = unique.lists();
    std::vector<Triangle> triangles;
    triangles.reserve(input.triangles->size());
    std::vector<bool> referenced(lists.vertices.size(), false);
    for (std::size_t t = 0; t < input.triangles->size(); ++t) {
        vorrik_utils::check_interrupt_at(t);
        Triangle mapped{};
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t index = (*input.triangles)[t][c];
            // Indices refer to the input vertices and are used to read weld, so the check must
            // come before that lookup. It also covers triangles that are dropped as degenerate
            // afterwards.
            if (index >= input.vertices.size()) {
                throw CanonicalizeError(
                    CanonicalizeError::TriangleIndexOutOfRange{input.name, t, index, input.vertices.size()});
            }
            mapped[c] = weld[index];
        }
        // Welding can make corners coincide: if vertex 3 equals vertex 0, triangle (0, 1, 3)
        // becomes (0, 1, 0) and is dropped. Triangles with three distinct corners on one line are
        // kept.
        if (mapped[0] == mapped[1] || mapped[1] == mapped[2] || mapped[0] == mapped[2]) {
            ++stats.removed_degenerate_triangles;
            continue;
        }
        // Only surviving triangles mark their vertices, so a vertex used solely by dropped ones is
        // removed below.
        for (const std::uint32_t v : mapped) referenced[v] = true;
        triangles.push_back(mapped);
    }
    if (triangles.empty()) throw CanonicalizeError(CanonicalizeError::EmptyAfterDegenerateRemoval{input.name});

    if (std::find(referenced.begin(), referenced.end(), false) != referenced.end()) {
        // Maps old to new positions, with the maximum value for dropped vertices. For referenced =
        // {1, 0, 1, 1} the map is {0, max, 1, 2}, and triangle (0, 2, 3) becomes (0, 1, 2).
        std::vector<std::uint32_t> new_index(referenced.size(), std::numeric_limits<std::uint32_t>::max());
        std::uint32_t next = 0;
        for (std::size_t i = 0; i < referenced.size(); ++i) {
            if (referenced[i]) new_index[i] = next++;
        }
        std::vector<Eigen::Vector3f> kept;
        kept.reserve(next);
        for (std::size_t i = 0; i < referenced.size(); ++i) {
            if (referenced[i]) kept.push_back(lists.vertices[i]);
        }
        lists.vertices = std::move(kept);
        retain(lists.normal, new_index);
        retain(lists.texcoord, new_index);
        retain(lists.tangents, new_index);
        for (Triangle& t : triangles) {
            for (std::uint32_t& v : t) v = vorrik_utils::check::at(new_index, v);
        }
    }
    CanonicalMesh out;
    // The bounds must be taken before the vertices are moved out on the next line.
    out.bounds = bounds_of(lists.vertices);
    out.vertices = std::move(lists.vertices);
    out.triangles = std::move(triangles);
    out.texcoord = std::move(lists.texcoord);
    out.normal = std::move(lists.normal);
    out.tangents = std::move(lists.tangents);
    out.name = std::move(input.name);
    return out;
}

// Builds the mesh from the convex hull of the vertices. The hull has its own vertex list, so
// per-vertex attributes of the input no longer match it and are dropped with a warning.
CanonicalMesh point_cloud_path(MeshData input) {
    std::vector<std::string_view> present;
    if (input.normal) present.push_back("normal");
    if (input.texcoord) present.push_back("texcoord");
    if (input.tangents) present.push_back("tangents");
    if (!present.empty()) {
        vorrik_log::warn(kTarget,
                         "point-cloud mesh {} includes {} attribute(s), but convex hull canonicalization has no source "
                         "face topology to map them onto generated hull faces; dropping these attributes",
                         vf::quoted(input.name), fmt::join(present, ", "));
    }
    auto built = build_convex_mesh(input.vertices);
    if (auto* failure = std::get_if<std::string>(&built)) {
        throw CanonicalizeError(CanonicalizeError::PointCloudHullFailed{input.name, *failure});
    }
    auto& result = std::get<phys_geom::convex_hull::ConvexMeshResult>(built);
    // A state other than Success is only logged; the hull is still used as long as it has vertices
    // and triangles.
    if (result.state != phys_geom::convex_hull::ConvexHullConstructState::Success) {
        vorrik_log::warn(kTarget, "point-cloud hull for mesh {} state: {}", vf::quoted(input.name),
                         qchull::algo::quick_hull::to_string(result.state));
    }
    CanonicalMesh out;
    for (std::size_t i = 0; i + 2 < result.mesh.indices.size(); i += 3) {
        out.triangles.push_back({result.mesh.indices[i], result.mesh.indices[i + 1], result.mesh.indices[i + 2]});
    }
    if (result.mesh.vertices.empty() || out.triangles.empty()) {
        throw CanonicalizeError(
            CanonicalizeError::PointCloudHullFailed{input.name, "convex hull backend returned empty geometry"});
    }
    out.vertices = std::move(result.mesh.vertices);
    out.bounds = bounds_of(out.vertices);
    out.name = std::move(input.name);
    return out;
}

template <class T>
void check_length(const MeshData& mesh, const std::optional<std::vector<T>>& list, const char* attribute) {
    if (list && list->size() != mesh.vertices.size()) {
        throw CanonicalizeError(
            CanonicalizeError::InconsistentAttributeLength{mesh.name, attribute, list->size(), mesh.vertices.size()});
    }
}

}  // namespace

std::string CanonicalizeError::InconsistentAttributeLength::display() const {
    return fmt::format("mesh {} has inconsistent {} length: {}, expected {}", vf::quoted(mesh), attribute, found, expected);
}
std::string CanonicalizeError::MissingVertices::display() const {
    return fmt::format("mesh {} has no vertices", vf::quoted(mesh));
}
std::string CanonicalizeError::NonFiniteAttributes::display() const {
    return fmt::format("mesh {} contains {} non-finite vertex attribute values", vf::quoted(mesh), count);
}
std::string CanonicalizeError::TriangleIndexOutOfRange::display() const {
    return fmt::format("mesh {} triangle {} index {} is out of range for {} vertices", vf::quoted(mesh), triangle, index,
                       vertex_count);
}
std::string CanonicalizeError::EmptyAfterDegenerateRemoval::display() const {
    return fmt::format("mesh {} became empty after removing degenerate triangles", vf::quoted(mesh));
}
std::string CanonicalizeError::PointCloudHullFailed::display() const {
    return fmt::format("mesh {} point cloud could not be converted to a convex hull: {}", vf::quoted(mesh), message);
}

CanonicalizeError::CanonicalizeError(Case value)
    : vorrik_utils::Error(std::visit([](const auto& c) { return c.display(); }, value)), value_(std::move(value)) {}

// Gives the same hash that the welding table uses for a stored vertex; index must lie within the
// lists.
std::uint64_t hash_unique_vertex(const UniqueVertexLists& lists, std::uint32_t index) {
    return hash_key(key_of(lists, index));
}

std::pair<CanonicalMesh, CanonicalizeStats> canonicalize_mesh(MeshData mesh) {
    const auto start = std::chrono::steady_clock::now();
    // The lengths are checked first because the welding step reads every present attribute at each
    // vertex index.
    check_length(mesh, mesh.normal, "normal");
    check_length(mesh, mesh.texcoord, "texcoord");
    check_length(mesh, mesh.tangents, "tangents");
    if (mesh.vertices.empty()) throw CanonicalizeError(CanonicalizeError::MissingVertices{mesh.name});

    CanonicalizeStats stats;
    // The input counts are recorded here because the mesh is moved into one of the two routes
    // below.
    stats.input_vertices = mesh.vertices.size();
    stats.input_triangles = mesh.triangles ? mesh.triangles->size() : 0;
    // A triangle list that is present but empty counts as a point cloud, just like an absent one.
    CanonicalMesh out = mesh.triangles && !mesh.triangles->empty() ? triangle_path(std::move(mesh), stats)
                                                                   : point_cloud_path(std::move(mesh));
    stats.output_vertices = out.vertices.size();
    stats.output_triangles = out.triangles.size();
    vorrik_log::debug(kTarget,
                      "canonicalized mesh {}: vertices {} -> {}, triangles {} -> {}, removed_degenerate_triangles={}, "
                      "elapsed={}",
                      vf::quoted(out.name), stats.input_vertices, stats.output_vertices, stats.input_triangles,
                      stats.output_triangles, stats.removed_degenerate_triangles,
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start));
    return {std::move(out), stats};
}

}  // namespace rararerud_mesh_cooking::toolkit
