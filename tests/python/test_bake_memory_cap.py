"""A splat bake in a process short of address space ends as a Python
exception or a whole bake, never by a signal or an abort inside the driver:
the sampler makes its Vulkan device only once the capture's is released."""

import os
import resource
import subprocess
import sys
import textwrap

from conftest import skip_under_address_sanitizer
from test_bake_interrupt import write_splat_shell

CAP_BYTES = 4 << 30
RUNS = 3

CHILD = textwrap.dedent("""
    import sys
    import rararerud
    try:
        rararerud._run_gs_ibl_baker(["--ply", "shell.ply", "--out", sys.argv[1], "--resolution", "32"])
        print("baked")
    except Exception as error:
        print("raised", type(error).__name__)
""")


def capped():
    resource.setrlimit(resource.RLIMIT_AS, (CAP_BYTES, CAP_BYTES))


@skip_under_address_sanitizer
def test_bakes_under_an_address_space_cap_end_in_a_result_or_an_exception(tmp_path):
    write_splat_shell(tmp_path / "shell.ply", 500)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    ends = []
    for run in range(RUNS):
        child = subprocess.run([sys.executable, "-c", CHILD, f"out{run}"], cwd=tmp_path, env=env, preexec_fn=capped,
                               capture_output=True, text=True, timeout=600)
        last = child.stdout.strip().splitlines()[-1:] or [""]
        ends.append((child.returncode, last[0], child.stderr.strip().splitlines()[-1:]))
    # A signal death is a negative code; the C library's own abort on a thread it cannot start is 127.
    assert all(code == 0 and (line == "baked" or line.startswith("raised ")) for code, line, _ in ends), ends
