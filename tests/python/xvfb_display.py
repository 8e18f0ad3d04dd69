"""A virtual X server of the test process's own, so that parallel test
processes never share a pointer, a focus or synthetic input. The server picks
a free display number itself (-displayfd), is stopped by its process id and
ends with the test process when a signal ends that first."""

import ctypes
import os
import select
import shutil
import signal
import subprocess

START_TIMEOUT = 20.0
MISSING = "Xvfb is not installed: install the Debian package xvfb"
_PR_SET_PDEATHSIG = 1


def _end_with_the_test_process():
    """In the server's process before exec: a signal that ends the tests ends the server too."""
    ctypes.CDLL(None).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


class XvfbDisplay:
    def __init__(self, process, name):
        self.process = process
        self.name = name

    @classmethod
    def start(cls):
        """Starts `Xvfb` from PATH with one 1920 x 1080 x 24 screen; RuntimeError naming the package when absent."""
        program = shutil.which("Xvfb")
        if program is None:
            raise RuntimeError(MISSING)
        read_fd, write_fd = os.pipe()
        try:
            process = subprocess.Popen(
                [program, "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                pass_fds=(write_fd,),
                preexec_fn=_end_with_the_test_process,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
        finally:
            os.close(write_fd)
        try:
            number = b""
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_fd], [], [], START_TIMEOUT)
                chunk = os.read(read_fd, 16) if ready else b""
                if not chunk:
                    process.kill()
                    process.wait()
                    raise RuntimeError("Xvfb did not report its display")
                number += chunk
        finally:
            os.close(read_fd)
        return cls(process, ":" + number.decode().strip())

    def socket_path(self):
        return f"/tmp/.X11-unix/X{self.name[1:]}"

    def stop(self):
        self.process.terminate()
        self.process.wait()
