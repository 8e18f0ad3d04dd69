import os
import socket

import pytest

from xvfb_display import MISSING, XvfbDisplay


def test_the_session_display_accepts_clients(x_display):
    assert os.environ["DISPLAY"] == x_display.name
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.connect(x_display.socket_path())


def test_a_second_server_has_its_own_display_and_stops_by_its_pid(x_display):
    other = XvfbDisplay.start()
    assert other.name != x_display.name
    other.stop()
    assert other.process.returncode is not None
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.connect(x_display.socket_path())


def test_a_missing_server_names_the_package(monkeypatch):
    monkeypatch.setenv("PATH", "/nonexistent")
    with pytest.raises(RuntimeError, match=MISSING):
        XvfbDisplay.start()


def fake_server(tmp_path, monkeypatch, body):
    program = tmp_path / "Xvfb"
    program.write_text("#!/bin/sh\n" + body)
    program.chmod(0o755)
    monkeypatch.setenv("PATH", str(tmp_path))
    # It stands for a program not ours: the sanitizer run's preloaded runtime
    # would catch its signal and exit 1 in its place.
    monkeypatch.delenv("LD_PRELOAD", raising=False)


@pytest.mark.parametrize("body, said", [
    ('echo "cannot open /dev/shm" >&2\nexit 3\n', r"\(exit status 3\): cannot open /dev/shm$"),
    ("exit 0\n", r"\(exit status 0\)$"),
    ("kill -SEGV $$\n", r"\(signal 11\)$"),
    # Writes part of a number, then dies: the part is no display.
    ('printf 7 > /dev/fd/$2\necho "bad screen" >&2\nexit 1\n', r"\(exit status 1\): bad screen$"),
])
def test_a_server_that_dies_before_its_display_is_reported_with_its_status_and_words(tmp_path, monkeypatch, body,
                                                                                    said):
    fake_server(tmp_path, monkeypatch, body)
    with pytest.raises(RuntimeError, match=r"^Xvfb ended before it reported its display " + said):
        XvfbDisplay.start()

