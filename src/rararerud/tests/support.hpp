#pragma once

// Scene files written to a scratch directory, read back through the loaders.

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararerud::testing {

namespace fs = std::filesystem;

/// A fresh directory, removed with its contents when the fixture ends.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "rararerud-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDirectory() { fs::remove_all(path_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const fs::path& path() const { return path_; }

    fs::path write(const fs::path& relative, std::string_view text) const {
        return write(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    fs::path write(const fs::path& relative, std::span<const std::uint8_t> bytes) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path_ / relative;
    }

private:
    fs::path path_;
};

/// A grey PNG image, rows top first.
inline std::vector<std::uint8_t> png_bytes(std::uint32_t width, const std::vector<std::uint8_t>& grey) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = static_cast<std::uint32_t>(grey.size() / width);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, grey.data(), 0, nullptr);
    out.resize(size);
    return out;
}

/// The binary height-field layout: rows, columns, samples.
inline std::vector<std::uint8_t> hfield_bytes(std::int32_t rows, std::int32_t cols, const std::vector<float>& samples) {
    std::vector<std::uint8_t> out(8 + 4 * samples.size());
    std::memcpy(out.data(), &rows, 4);
    std::memcpy(out.data() + 4, &cols, 4);
    std::memcpy(out.data() + 8, samples.data(), 4 * samples.size());
    return out;
}

}  // namespace rararerud::testing
