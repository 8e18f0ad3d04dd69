#!/usr/bin/env bash
# Installs what the fuzz targets need beyond scripts/setup.sh: clang 14 and
# its libFuzzer and sanitizer runtimes. Idempotent and non-interactive.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/install-packages.sh"

packages=(clang-14 libclang-rt-14-dev)

install_packages "${packages[@]}"
