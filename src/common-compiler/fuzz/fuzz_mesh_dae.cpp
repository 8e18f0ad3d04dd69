#include <common_compiler/mesh/reader.hpp>

#include <cstddef>
#include <cstdint>

// Any input either reads, with every mesh's material and texture resolved,
// or fails with LoadError; everything else is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        (void)common_compiler::VorrikMeshLoader().read_buf(bytes, "/nonexistent-fuzz-dir/fuzz.dae").into_render_meshes();
    } catch (const common_compiler::LoadError&) {
    }
    return 0;
}
