"""Nothing stands on the Python module: the configure-time rule that stops a component outside src/rararerud-python/
from linking or including it, checked on small CMake projects, and the sources' includes."""

import re
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
MODULE = ROOT / "src" / "rararerud-python"
INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]', re.M)

# A module with a native library, a kernels component beside it whose folder name starts like the module's, a
# render component on the kernels, and a benchmark outside the components.
PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES CXX)
include({rule})
add_subdirectory(src/module)
add_subdirectory(src/module-kernels)
add_subdirectory(src/render)
add_subdirectory(bench)
add_library(glue INTERFACE)
{glue}
rararerud_check_top_layer(${{CMAKE_SOURCE_DIR}}/src/module ${{CMAKE_SOURCE_DIR}}/src)
"""
FOLDERS = {
    "src/module": "add_library(module-native STATIC native.cpp)\n"
                  "target_include_directories(module-native PUBLIC include)\n"
                  "add_executable(module-tests tests.cpp)\n"
                  "target_link_libraries(module-tests PRIVATE module-native module-kernels)\n",
    "src/module-kernels": "add_library(module-kernels STATIC kernels.cpp)\n",
    "src/render": "add_library(render STATIC render.cpp)\n"
                  "target_link_libraries(render PUBLIC module-kernels)\n{render}\n",
    "bench": "add_executable(native-bench bench.cpp)\n"
             "target_link_libraries(native-bench PRIVATE module-native)\n",
}

CASES = {
    "kernels beside the module": ("", "", None),
    "a direct link": ("target_link_libraries(render PUBLIC module-native)", "",
                      "render stands on src/module: it links module-native"),
    "a private link": ("target_link_libraries(render PRIVATE module-native)", "",
                       "render stands on src/module: it links module-native"),
    "a link through a target outside the components": (
        "target_link_libraries(render PRIVATE glue)", "target_link_libraries(glue INTERFACE module-native)",
        "render stands on src/module: it links module-native"),
    "an include directory": ("target_include_directories(render PRIVATE ${CMAKE_SOURCE_DIR}/src/module/include)", "",
                             "render stands on src/module: render includes"),
}


def configure(tmp_path, render, glue):
    source = tmp_path / "source"
    for folder, text in FOLDERS.items():
        (source / folder).mkdir(parents=True)
        (source / folder / "CMakeLists.txt").write_text(text.format(render=render))
        for name in re.findall(r"(\w+\.cpp)", text):
            (source / folder / name).write_text("int main() { return 0; }\n")
    (source / "CMakeLists.txt").write_text(PROJECT.format(rule=ROOT / "cmake" / "layering.cmake", glue=glue))
    return subprocess.run(["cmake", "-S", source, "-B", tmp_path / "build"], capture_output=True, text=True)


@pytest.mark.parametrize("case", sorted(CASES))
def test_a_component_that_stands_on_the_module_stops_the_configuration(tmp_path, case):
    render, glue, error = CASES[case]
    result = configure(tmp_path, render, glue)
    if error is None:
        assert result.returncode == 0, result.stderr
    else:
        assert result.returncode != 0
        assert error in " ".join(result.stderr.split())


def test_no_source_outside_the_module_includes_a_path_of_it():
    # A relative include needs no link; the module's headers carry the rararerud_py/ prefix.
    wrong = []
    for path in sorted((ROOT / "src").rglob("*.[ch]pp")):
        if MODULE in path.parents:
            continue
        for name in INCLUDE.findall(path.read_text(errors="replace")):
            if "rararerud-python/" in name or name.startswith("rararerud_py/"):
                wrong.append(f"{path.relative_to(ROOT)}: {name}")
    assert wrong == []
