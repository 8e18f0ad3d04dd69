#pragma once

// GLSL 450 compiled to SPIR-V at run time. Sources live in a virtual
// directory of embedded files; `#include "x"` resolves beside the including
// file, then from the root, `#include <x>` from the root. Results are kept in
// memory only, keyed by the source's hash, stage and defines.

#include "render_platform/gpu/error.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render_platform::gpu {

enum class ShaderStage : std::uint8_t { vertex, fragment, compute };

/// The embedded shader files, by path ("render/pbr.frag").
class ShaderLibrary {
public:
    void add(std::string path, std::string source);
    const std::string* find(std::string_view path) const;
    /// Changes whenever a file is added or its text replaced.
    std::uint64_t revision() const noexcept { return revision_; }

private:
    std::map<std::string, std::string, std::less<>> files_;
    std::uint64_t revision_ = 0;
};

struct ShaderDefine {
    std::string name;
    std::string value = "1";
    bool operator==(const ShaderDefine&) const = default;
};

struct ShaderSource {
    ShaderSource() = default;
    ShaderSource(std::string path_in, ShaderStage stage_in, std::vector<ShaderDefine> defines_in = {})
        : path(std::move(path_in)), stage(stage_in), defines(std::move(defines_in)) {}

    std::string path;  // in the library
    ShaderStage stage = ShaderStage::vertex;
    std::vector<ShaderDefine> defines;
    std::string entry = "main";
};

using Spirv = std::shared_ptr<const std::vector<std::uint32_t>>;

class ShaderCompiler {
public:
    ShaderCompiler();
    ~ShaderCompiler();
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    ShaderLibrary& library() noexcept { return library_; }
    /// Throws `ShaderError` with the compiler's "file:line: error: ..." text.
    Spirv compile(const ShaderSource& source);
    std::size_t compilations() const noexcept { return compilations_; }

private:
    ShaderLibrary library_;
    std::mutex mutex_;
    std::map<std::string, Spirv> cache_;
    std::size_t compilations_ = 0;
    void* compiler_;  // shaderc_compiler_t
};

}  // namespace render_platform::gpu
