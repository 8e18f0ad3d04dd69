#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent and non-interactive: packages already present are skipped.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/install-packages.sh"

packages=(
  build-essential cmake ninja-build ccache
  # a test compiles the fuzz targets' sources with the fuzz build's compiler
  clang-14
  libeigen3-dev libtbb-dev liblz4-dev pybind11-dev nlohmann-json3-dev libpugixml-dev
  libspdlog-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  libtinyobjloader-dev libassimp-dev libtinygltf-dev libmeshoptimizer-dev
  libpng-dev libcurl4-openssl-dev libssl-dev
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers glslang-dev glslang-tools spirv-tools libshaderc-dev libstb-dev libsquish-dev libdlpack-dev
  libimgui-dev libre2-dev fonts-inter fonts-droid-fallback fonts-symbola fonts-hack
  libglfw3-dev libxrandr-dev libx11-dev libxtst-dev xvfb xauth openbox
  python3 python3-dev python3-numpy python3-pytest python3-pytest-xdist python3-pil
  # a test type-checks a program against the stubs the build writes
  mypy
)

install_packages "${packages[@]}"
