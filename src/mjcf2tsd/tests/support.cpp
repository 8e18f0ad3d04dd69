/*
 * Lets tests compile MJCF from a string, with files held in memory and no base path, and turns an
 * expected LoadError into text to match.
 */
#include "support.hpp"

namespace mjcf2tsd::testing {

tsd::World compile(std::string_view xml, const common_compiler::MemoryFiles& files) {
    return compile_from_buf(xml, std::nullopt, files);
}

common_compiler::MemoryFiles empty_files(std::initializer_list<const char*> names) {
    common_compiler::MemoryFiles files;
    for (const char* name : names) files.add(name, "");
    return files;
}

std::string failure(std::string_view xml) {
    try {
        compile(xml);
    } catch (const common_compiler::LoadError& error) {
        return error.what();
    }
    // Marks the test failed without throwing, so the caller carries on with an empty string.
    ADD_FAILURE() << "compiled: " << xml;
    return {};
}

std::string body(std::string_view inner) {
    return "<mujoco><worldbody>" + std::string(inner) + "</worldbody></mujoco>";
}

}  // namespace mjcf2tsd::testing
