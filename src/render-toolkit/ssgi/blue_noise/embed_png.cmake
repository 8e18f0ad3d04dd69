# Writes the bytes of IN into OUT as the body of `blue_noise_png()`.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT}.tmp "#include <render_toolkit/ssgi/blue_noise.hpp>\n\nnamespace render_toolkit::ssgi {\nnamespace {\n\nconstexpr std::uint8_t kPng[] = {${bytes}};\n\n}  // namespace\n\nstd::span<const std::uint8_t> blue_noise_png() noexcept { return kPng; }\n\n}  // namespace render_toolkit::ssgi\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
