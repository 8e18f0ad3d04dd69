# RE2 from Debian's libre2-dev: regular expressions matched in time linear
# in the text, so a hostile pattern cannot stall the caller.
find_path(RE2_INCLUDE_DIR re2/re2.h REQUIRED)
find_library(RE2_LIBRARY re2 REQUIRED)

add_library(re2::re2 INTERFACE IMPORTED GLOBAL)
target_include_directories(re2::re2 SYSTEM INTERFACE ${RE2_INCLUDE_DIR})
target_link_libraries(re2::re2 INTERFACE ${RE2_LIBRARY} Threads::Threads)
