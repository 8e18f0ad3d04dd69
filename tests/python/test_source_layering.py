"""The module's sources stand in layers: binding/ is the floor, and the element folders above it include nothing of one
another; every include of the module's own headers carries the rararerud_py/ prefix."""

import re
from pathlib import Path

import pytest

CORE = Path(__file__).resolve().parents[2] / "src" / "rararerud-python" / "rararerud-core"
SOURCES = CORE / "src" / "rararerud_py"
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# What each folder may include of the module besides itself.
BELOW = {
    "parallel": set(),
    "binding": {"parallel"},
    "data": {"binding", "parallel"},
    "model": {"binding", "parallel"},
    "low": {"binding", "parallel"},
    "render": {"binding", "parallel"},
    "viewer": {"binding", "parallel"},
    "submodules": {"binding", "parallel", "render", "viewer"},
}


def quoted_includes(folder):
    for path in sorted(folder.rglob("*.[ch]pp")):
        for name in QUOTED.findall(path.read_text()):
            yield path, name


def test_the_sources_are_where_the_check_looks():
    assert {p.name for p in SOURCES.iterdir() if p.is_dir()} >= set(BELOW)


def test_every_own_include_carries_the_prefix():
    bare = [f"{path.relative_to(SOURCES)}: {name}" for path, name in quoted_includes(SOURCES)
            if not name.startswith("rararerud_py/")]
    assert bare == []
    # The native tests also include the core's test support, which is not the module's.
    unprefixed = [f"{path.name}: {name}" for path, name in quoted_includes(CORE / "tests")
                  if (SOURCES / name).exists()]
    assert unprefixed == []


@pytest.mark.parametrize("layer", sorted(BELOW))
def test_a_layer_includes_only_itself_and_what_is_below_it(layer):
    allowed = BELOW[layer] | {layer}
    wrong = []
    for path, name in quoted_includes(SOURCES / layer):
        parts = name.split("/")
        if len(parts) < 3 or parts[1] not in allowed:
            wrong.append(f"{path.relative_to(SOURCES)}: {name}")
    assert wrong == []
