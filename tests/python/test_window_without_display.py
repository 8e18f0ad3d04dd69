"""A window that cannot open (no display, or a display that refuses the connection) is an error of the call that
asked for it, raised before anything runs, never a window that was watched and closed."""

import socket

import pytest

from conftest import run_fresh

START = "cannot start the window system: X11: "
CALLS = [
    ("import rararerud.viewer as api\ncall = api.launch\nerror = api.ViewerLaunchError\n",
     "Failed to launch viewer: the application could not start: " + START),
    ("import rararerud.render as api\ncall = api.RenderApp\nerror = api.RenderError\n",
     "Unknown error:the application could not start: " + START),
]


@pytest.fixture(scope="module")
def refusing_display():
    """A loopback display whose port is bound and never listened on: the connection is refused."""
    for number in range(400, 600):
        held = socket.socket()
        try:
            held.bind(("127.0.0.1", 6000 + number))
        except OSError:
            held.close()
            continue
        yield f"127.0.0.1:{number}"
        held.close()
        return
    pytest.fail("no free display port")


@pytest.mark.parametrize("prelude, text", CALLS)
@pytest.mark.parametrize("display", [None, "refusing"])
def test_a_window_that_cannot_open_raises_the_window_systems_text(prelude, text, display, refusing_display):
    code = "import os, sys\n"
    if display is not None:
        code += f"os.environ['DISPLAY'] = {refusing_display!r}\n"
        reason = f"Failed to open display {refusing_display}"
    else:
        reason = "The DISPLAY environment variable is missing"
    code += prelude + (
        "try:\n"
        "    call()\n"
        "    print('returned')\n"
        "except error as raised:\n"
        "    print('raised', type(raised).__name__, raised)\n")
    result = run_fresh(code, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip().startswith("raised "), result.stdout
    assert result.stdout.strip().endswith(text + reason), result.stdout
