// Converts a Gaussian-splat cloud to ".gcloud": ply_to_gcloud IN OUT, IN a
// ".ply" or ".gcloud" file. Splats that cannot be drawn are dropped, as the
// renderer's loader drops them.

#include <splat_render/cloud_files.hpp>
#include <vorrik_utils/file_read.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <vector>

// Reads, decodes and encodes the whole input in memory before opening the output, so a failure in
// those steps leaves an existing output file as it was. The exit status is 2 for a wrong argument
// count and 1 for a failed conversion.
int main(int argc, char** argv) {
    // The program name counts too, so two paths make 3.
    if (argc != 3) {
        fmt::print(stderr, "usage: ply_to_gcloud <in.ply> <out.gcloud>\n");
        return 2;
    }
    try {
        const std::vector<std::uint8_t> bytes = vorrik_utils::path::read_regular_file(argv[1], "cannot read");
        const splat_render::PlanarGaussian3d cloud = splat_render::decode_cloud(std::as_bytes(std::span(bytes)), argv[1]);
        if (cloud.size() == 0) {
            fmt::print(stderr, "{}: it holds no splat that can be drawn; {} is not written\n", argv[1], argv[2]);
            return 1;
        }
        const std::vector<std::byte> out = splat_render::encode_gcloud(cloud);
        // Binary mode keeps newline translation from altering the encoded bytes.
        std::ofstream file(argv[2], std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // One test covers opening, writing and flushing, because a failed stream stays failed.
        // Opening truncates the file, so a failed write can leave it incomplete.
        if (!file.flush()) {
            fmt::print(stderr, "cannot write {}\n", argv[2]);
            return 1;
        }
        fmt::print("{}: {} splats of degree {}\n", argv[2], cloud.size(), cloud.sh_degree);
    } catch (const vorrik_utils::path::PathError& error) {
        fmt::print(stderr, "{}\n", error.what());
        return 1;
    } catch (const splat_render::CloudError& error) {
        fmt::print(stderr, "{}\n", error.what());
        return 1;
    }
    return 0;
}
