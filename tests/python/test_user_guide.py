"""Every Python example of the user guide (docs/python.md) runs as written, each in a fresh interpreter."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

from conftest import SANITIZER_VARIABLES

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"
HEADING = re.compile(r"^#+ (.*)$", re.M)
BLOCK = re.compile(r"^```python\n(.*?)^```$", re.S | re.M)


def examples():
    """(the heading above it, the code) for every ```python block of the guide."""
    text = GUIDE.read_text()
    found = []
    for block in BLOCK.finditer(text):
        headings = HEADING.findall(text, 0, block.start())
        found.append((headings[-1] if headings else "top", block.group(1)))
    return found


EXAMPLES = examples()


def test_the_guide_has_its_examples():
    assert len(EXAMPLES) >= 7


@pytest.mark.parametrize("heading, code", EXAMPLES, ids=[f"{i}-{h}" for i, (h, _) in enumerate(EXAMPLES)])
def test_example_runs(heading, code, tmp_path):
    env = {name: os.environ[name] for name in SANITIZER_VARIABLES if name in os.environ}
    env["PYTHONPATH"] = ":".join(p for p in sys.path if p)
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=tmp_path)
    assert result.returncode == 0, f"{heading}\n{result.stderr}"
