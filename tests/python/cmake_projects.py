"""Small CMake projects configured against the build's own rules (cmake/*.cmake), for the tests of those rules."""

import re
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def configure(tmp_path, files):
    """Writes `files` (path below the project → text) and configures the project. Every .cpp a CMakeLists.txt names
    that `files` does not give is an empty program. Returns the finished run; its `stderr` joined on one line is in
    `error`."""
    source = tmp_path / "source"
    for name, text in files.items():
        (source / name).parent.mkdir(parents=True, exist_ok=True)
        (source / name).write_text(text)
    for name, text in files.items():
        if Path(name).name == "CMakeLists.txt":
            for program in re.findall(r"([\w/]+\.cpp)", text):
                path = source / Path(name).parent / program
                if not path.exists():
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text("int main() { return 0; }\n")
    result = subprocess.run(["cmake", "-S", source, "-B", tmp_path / "build"], capture_output=True, text=True)
    result.error = " ".join(result.stderr.split())
    return result


def rule(name):
    """The path of one of the build's rule files, for `include()`."""
    return ROOT / "cmake" / f"{name}.cmake"
