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
import tempfile
import time

# A loaded machine can take long to start the server; one that died is
# reported at once, only one that lives but stays silent waits this long.
START_TIMEOUT = 120.0
MISSING = "Xvfb is not installed: install the Debian package xvfb"
_PR_SET_PDEATHSIG = 1


def _end_with_the_test_process():
    """In the server's process before exec: a signal that ends the tests ends the server too."""
    ctypes.CDLL(None).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _failure(process, errors, what):
    """What the server said on its way out, for the start's error."""
    errors.seek(0)
    said = errors.read().decode(errors="replace").strip()
    status = process.returncode
    ended = f"signal {-status}" if status < 0 else f"exit status {status}"
    return RuntimeError(f"Xvfb {what} ({ended})" + (f": {said[-2000:]}" if said else ""))


def _read_display_number(read_fd, process, errors):
    """The display number the server writes once it accepts clients. The pipe
    ends when the server does, so the wait lasts as long as the server lives,
    up to START_TIMEOUT."""
    deadline = time.monotonic() + START_TIMEOUT
    number = b""
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([read_fd], [], [], max(left, 0))
        if not ready:
            process.kill()
            process.wait()
            raise _failure(process, errors, f"did not report its display within {START_TIMEOUT:.0f} s")
        chunk = os.read(read_fd, 16)
        if not chunk:
            try:
                process.wait(timeout=max(deadline - time.monotonic(), 0))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            raise _failure(process, errors, "ended before it reported its display")
        number += chunk
    return number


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
        # A file, not a pipe: the server's talk can never fill it and block it.
        errors = tempfile.TemporaryFile()
        try:
            process = subprocess.Popen(
                [program, "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                pass_fds=(write_fd,),
                preexec_fn=_end_with_the_test_process,
                stdout=subprocess.DEVNULL,
                stderr=errors,
            )
        except BaseException:
            errors.close()
            raise
        finally:
            os.close(write_fd)
        try:
            number = _read_display_number(read_fd, process, errors)
        finally:
            os.close(read_fd)
            errors.close()
        return cls(process, ":" + number.decode().strip())

    def socket_path(self):
        return f"/tmp/.X11-unix/X{self.name[1:]}"

    def stop(self):
        self.process.terminate()
        self.process.wait()
