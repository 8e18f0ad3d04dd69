#include "mjcf/model/compiler.hpp"

namespace mjcf {

CompileOptions compile_options(const std::optional<Compiler>& merged) {
    const Compiler settings = merged.value_or(Compiler{});
    return CompileOptions{
        .angle = settings.angle.value_or(Angle::Degree),
        .euler_seq = settings.euler_seq.value_or(EulerSeq::XYZ),
        .auto_limits = settings.auto_limits.value_or(true),
        .fitaabb = settings.fitaabb.value_or(false),
        .compress = settings.compress.value_or(false),
    };
}

}  // namespace mjcf
