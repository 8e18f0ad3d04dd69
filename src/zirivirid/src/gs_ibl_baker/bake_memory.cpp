/*
 * Estimates whether reading a PLY, and then capturing and baking its splats, fits the memory this
 * process can have. Each check returns nothing when the work fits, and otherwise a message that
 * names the input behind the excess and the bytes involved.
 */
#include <zirivirid/gs_ibl_baker/bake_memory.hpp>

#include <splat_render/cloud_files.hpp>
#include <vorrik_utils/memory_limit.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

namespace memory = vorrik_utils::memory;

/// a + b, or the largest 64-bit value when the sum does not fit in one.
std::uint64_t sum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

std::optional<std::string> check_ply_read_fits(const std::filesystem::path& ply, std::uint64_t file_bytes) {
    const memory::MemoryNeed need = memory::memory_need(file_bytes, 1);
    if (need.fits()) return std::nullopt;
    return fmt::format("PLY {} holds {} bytes, more than the {} bytes of memory this process can have", vorrik_utils::path::display(ply),
                       file_bytes, need.limit);
}

std::optional<std::string> check_bake_fits(const std::filesystem::path& ply, std::uint64_t file_bytes, std::uint64_t count, std::uint32_t degree,
                                           std::uint32_t resolution) {
    // One factor is widened first, because a resolution of 65536 gives 2^32 pixels, one more than
    // 32 bits can hold.
    const std::uint64_t pixels = std::uint64_t{resolution} * resolution;
    const memory::MemoryNeed faces = memory::memory_need(pixels, kCaptureBytesPerPixel);
    const memory::MemoryNeed cloud = memory::memory_need(count, splat_render::splat_bytes(degree));
    // The file's bytes, the decoded cloud and the faces count together. The sum saturates, so an
    // overflow stays huge instead of wrapping to a small number that would seem to fit.
    const std::uint64_t capture = sum(sum(file_bytes, cloud.needed), faces.needed);
    const memory::MemoryNeed bake = memory::memory_need(pixels, kBakeBytesPerPixel);
    // Capture and bake are each held against the limit alone; their needs are not added.
    if (capture <= faces.limit && bake.fits()) return std::nullopt;
    // Picks the input to blame. If the bake does not fit, or the faces need more than the cloud,
    // the resolution is named; otherwise the PLY is. Faces of 6 GB and a cloud of 2 GB blame the
    // resolution.
    if (!bake.fits() || faces.needed > cloud.needed) {
        const std::uint64_t needed = bake.fits() ? capture : bake.needed;
        return fmt::format("--resolution {} needs about {} bytes for the faces of {} x {} pixels, their panorama and cube maps ({} a face pixel "
                           "to capture, {} to bake), more than the {} bytes of memory this process can have",
                           resolution, needed, resolution, resolution, kCaptureBytesPerPixel, kBakeBytesPerPixel, bake.limit);
    }
    return fmt::format("PLY {} needs about {} bytes to capture: its {} bytes, its {} splats of degree {} decoded and drawn ({} bytes, {} per "
                       "splat) and the faces at --resolution {} ({} bytes), more than the {} bytes of memory this process can have",
                       vorrik_utils::path::display(ply), capture, file_bytes, count, degree, cloud.needed, splat_render::splat_bytes(degree),
                       resolution, faces.needed, faces.limit);
}

}  // namespace zirivirid::gs_ibl_baker::imp
