#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace IBLLib {

/// GLSL to SPIR-V through glslang. One compiler serves the whole process:
/// instance() initialises glslang on first use (once, whichever thread asks)
/// and its destruction at exit finalises it. Compiling is safe from several
/// threads at once.
class ShaderCompiler {
public:
    /// Numbered as glslang numbers its stages.
    enum class Stage : int { Vertex = 0, Fragment = 4 };

    static ShaderCompiler& instance();

    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    /// Compiles `source` with the function `entryPoint` as the stage's entry
    /// point, for Vulkan 1.0 and SPIR-V 1.0; includes are refused. Prints the
    /// logs and returns false when the source does not compile.
    bool compile(const std::string& source, const char* entryPoint, Stage stage, std::vector<std::uint32_t>& spirv);

private:
    ShaderCompiler();
    ~ShaderCompiler();
};

}  // namespace IBLLib
