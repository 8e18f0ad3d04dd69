"""The test-only hooks module, built beside the module in `python-test-hooks/`."""

import sys
from pathlib import Path

import rararerud

sys.path.insert(0, str(Path(rararerud.__file__).resolve().parent.parent / "python-test-hooks"))

import rararerud_render_hooks as hooks  # noqa: E402

__all__ = ["hooks"]
