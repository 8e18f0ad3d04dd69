/*
 * Turns GLSL text into SPIR-V words with glslang. The first call of instance() starts the library
 * for the process, and compile() then parses, links and translates one stage per call. A failed
 * step prints its log and returns false.
 */
#include "gltf_ibl_sampler_sys/shader_compiler.hpp"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstdio>

namespace IBLLib {

ShaderCompiler& ShaderCompiler::instance() {
    // Built once on first use, so glslang is initialised before a compile reached through
    // instance() and finalised at program exit.
    static ShaderCompiler compiler;
    return compiler;
}

ShaderCompiler::ShaderCompiler() { glslang::InitializeProcess(); }

ShaderCompiler::~ShaderCompiler() { glslang::FinalizeProcess(); }

bool ShaderCompiler::compile(const std::string& source, const char* entryPoint, Stage stage,
                             std::vector<std::uint32_t>& spirv) {
    // Emptied first, so a failed call leaves no words from an earlier one.
    spirv.clear();
    // The numeric values of Stage must equal those of EShLanguage.
    const auto language = static_cast<EShLanguage>(stage);
    glslang::TShader shader(language);
    const char* text = source.c_str();
    shader.setStrings(&text, 1);
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 450);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);

    glslang::TShader::ForbidIncluder noIncludes;
    if (!shader.parse(GetDefaultResources(), 450, ENoProfile, false, false, EShMsgDefault, noIncludes)) {
        std::printf("%s\n%s\n", shader.getInfoDebugLog(), shader.getInfoLog());
        return false;
    }
    // Declared after shader and so destroyed before it, as glslang requires of a linked program.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(EShMsgDefault)) {
        std::printf("%s\n", program.getInfoLog());
        return false;
    }
    const glslang::TIntermediate* intermediate = program.getIntermediate(language);
    if (intermediate == nullptr) {
        std::puts("failed to get intermediate representation ");
        return false;
    }
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    options.optimizeSize = true;
    options.validate = true;
    options.generateDebugInfo = false;
    glslang::GlslangToSpv(*intermediate, spirv, &logger, &options);
    const std::string messages = logger.getAllMessages();
    // Messages from the translation are printed and do not change the result.
    if (!messages.empty()) std::printf("%s", messages.c_str());
    return true;
}

}  // namespace IBLLib
