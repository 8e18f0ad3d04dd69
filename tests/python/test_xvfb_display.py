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
