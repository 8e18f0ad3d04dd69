# Writes every file of DIR into OUT as a C++ string, for the shader library:
# paths "{PREFIX}/{file}" (PREFIX "render" by default), in namespace
# NAMESPACE (render_platform::render::detail by default), whose
# "embedded_shaders.hpp" declares `EmbeddedShader`.
if(NOT DEFINED PREFIX)
  set(PREFIX render)
endif()
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE render_platform::render::detail)
endif()
file(GLOB files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
set(body "")
foreach(name ${files})
  file(READ ${DIR}/${name} text)
  string(APPEND body "    {\"${PREFIX}/${name}\", R\"glsl(${text})glsl\"},\n")
endforeach()
file(WRITE ${OUT}.tmp "#include \"embedded_shaders.hpp\"\n\nnamespace ${NAMESPACE} {\n\nconst std::vector<EmbeddedShader>& embedded_shaders() {\n  static const std::vector<EmbeddedShader> files{\n${body}  };\n  return files;\n}\n\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
