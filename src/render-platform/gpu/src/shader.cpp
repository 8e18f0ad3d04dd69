/*
 * Compiles GLSL held in memory to SPIR-V with shaderc and remembers the results. The library maps
 * paths to source text and raises its revision when text changes; compile() puts that revision in
 * its cache key, so a changed file, even one reached only by include, makes earlier results miss.
 * On a miss shaderc calls back into resolve_include(), which looks in the same library. Sources
 * must therefore be added before the compile that needs them.
 */
#include "render_platform/gpu/shader.hpp"

#include <fmt/format.h>
#include <shaderc/shaderc.h>

#include <algorithm>
#include <functional>

namespace render_platform::gpu {
namespace {

shaderc_shader_kind kind_of(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::vertex:
            return shaderc_glsl_vertex_shader;
        case ShaderStage::fragment:
            return shaderc_glsl_fragment_shader;
        case ShaderStage::compute:
            return shaderc_glsl_compute_shader;
    }
    return shaderc_glsl_vertex_shader;
}

// Keeps the slash so that a file name can be appended directly: "lit/mesh.frag" gives "lit/", and
// "mesh.frag" gives an empty string.
std::string directory_of(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// result points into name and content, so the object is heap-allocated and stays put until
// release_include() gets it back through user_data.
struct IncludeResult {
    shaderc_include_result result{};
    std::string name;
    std::string content;
};

// From "lit/mesh.frag", a quoted include of "a.glsl" tries "lit/a.glsl" and then "a.glsl"; the
// angle-bracket form tries only the latter. Paths are joined as text, so "../" is not resolved.
// The name handed back is the full library path, which shaderc passes as the requester for nested
// includes.
shaderc_include_result* resolve_include(void* user, const char* requested, int type, const char* requesting,
                                        size_t) {
    const auto& library = *static_cast<const ShaderLibrary*>(user);
    auto* out = new IncludeResult;
    const std::string wanted = requested;
    const std::string beside = directory_of(requesting) + wanted;
    const std::string* found = nullptr;
    if (type == shaderc_include_type_relative) {
        found = library.find(beside);
        if (found != nullptr) out->name = beside;
    }
    if (found == nullptr) {
        found = library.find(wanted);
        if (found != nullptr) out->name = wanted;
    }
    if (found != nullptr) {
        out->content = *found;
    } else {
        // An empty name tells the compiler the include failed; the content is its message.
        out->content = fmt::format("cannot find include file \"{}\"", wanted);
    }
    // Pointers are taken once both strings have their final text, as assigning to them may move
    // it.
    out->result.source_name = out->name.c_str();
    out->result.source_name_length = out->name.size();
    out->result.content = out->content.c_str();
    out->result.content_length = out->content.size();
    out->result.user_data = out;
    return &out->result;
}

void release_include(void*, shaderc_include_result* result) { delete static_cast<IncludeResult*>(result->user_data); }

}  // namespace

void ShaderLibrary::add(std::string path, std::string source) {
    const auto it = files_.find(path);
    // Adding identical text again keeps the revision, and with it the cached results.
    if (it != files_.end() && it->second == source) return;
    files_.insert_or_assign(std::move(path), std::move(source));
    ++revision_;
}

const std::string* ShaderLibrary::find(std::string_view path) const {
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

ShaderCompiler::ShaderCompiler() : compiler_(shaderc_compiler_initialize()) {}

ShaderCompiler::~ShaderCompiler() { shaderc_compiler_release(static_cast<shaderc_compiler_t>(compiler_)); }

// The lock covers the whole compile, so a second caller wanting the same shader waits and then
// finds it cached. Failures throw ShaderError and are not cached, so the next request compiles
// again.
Spirv ShaderCompiler::compile(const ShaderSource& source) {
    const std::lock_guard lock(mutex_);
    const std::string* text = library_.find(source.path);
    if (text == nullptr) throw ShaderError(fmt::format("{}: no such shader file", source.path));

    std::vector<ShaderDefine> defines = source.defines;
    // Sorted so that defines given as {B, A} and {A, B} share one cache entry.
    std::sort(defines.begin(), defines.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string key = fmt::format("{}|{}|{:016x}|{}|{}", library_.revision(), source.path, std::hash<std::string>{}(*text),
                                  static_cast<int>(source.stage), source.entry);
    for (const ShaderDefine& define : defines) key += fmt::format("|{}={}", define.name, define.value);
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;

    shaderc_compile_options_t options = shaderc_compile_options_initialize();
    shaderc_compile_options_set_source_language(options, shaderc_source_language_glsl);
    shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
    shaderc_compile_options_set_optimization_level(options, shaderc_optimization_level_performance);
    for (const ShaderDefine& define : defines)
        shaderc_compile_options_add_macro_definition(options, define.name.data(), define.name.size(),
                                                     define.value.data(), define.value.size());
    shaderc_compile_options_set_include_callbacks(options, resolve_include, release_include, &library_);
    shaderc_compilation_result_t result =
        shaderc_compile_into_spv(static_cast<shaderc_compiler_t>(compiler_), text->data(), text->size(),
                                 kind_of(source.stage), source.path.c_str(), source.entry.c_str(), options);
    shaderc_compile_options_release(options);
    // Counts runs of shaderc, failed ones included, but not cache hits.
    ++compilations_;
    if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
        // Copied before the release, because the text belongs to result.
        std::string message = shaderc_result_get_error_message(result);
        shaderc_result_release(result);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw ShaderError(message);
    }
    // The length is in bytes, so 1000 bytes make 250 words; they are copied out before result is
    // released.
    const auto* words = reinterpret_cast<const std::uint32_t*>(shaderc_result_get_bytes(result));
    auto spirv = std::make_shared<const std::vector<std::uint32_t>>(
        words, words + shaderc_result_get_length(result) / sizeof(std::uint32_t));
    shaderc_result_release(result);
    cache_.emplace(std::move(key), spirv);
    return spirv;
}

}  // namespace render_platform::gpu
