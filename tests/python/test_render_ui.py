"""`RenderUI`: buttons and toggles of a render app, their ids, refusals and the callbacks of a sync."""

import gc

import pytest

import rararerud.render as render
from render_hooks import hooks
from scene_files import free_box


@pytest.fixture
def app():
    with render.RenderApp(headless=True) as app:
        app.launch(free_box())
        yield app


def test_ids_count_up_across_kinds_and_the_callbacks_are_held(app):
    on_click = lambda: None
    assert app.ui.add_toggle("same", True, lambda on: None) == 0
    assert app.ui.add_button("go", on_click) == 1
    assert app.ui.add_toggle("same", False, lambda on: None) == 2
    assert app.ui.add_button("none", None) == 3
    assert any(ref is on_click for ref in gc.get_referents(app))
    app.sync(None)


@pytest.mark.parametrize("call, name", [
    (lambda ui: ui.add_button(b"go", print), "label"),
    (lambda ui: ui.add_toggle(1, True, print), "label"),
    (lambda ui: ui.add_toggle("on", 1, print), "default"),
])
def test_bad_arguments_name_the_argument(app, call, name):
    with pytest.raises(TypeError, match=f"argument '{name}'"):
        call(app.ui)
    assert app.ui.add_button("next", print) == 0, "a refused control takes no id"


def test_a_closed_app_refuses_controls_and_keeps_no_callback():
    app = render.RenderApp(headless=True)
    app.close()
    on_click = lambda: None
    with pytest.raises(render.RenderClosedError, match="Render app is closed"):
        app.ui.add_button("go", on_click)
    assert not any(ref is on_click for ref in gc.get_referents(app))


def test_clicks_are_called_before_toggles_with_the_toggles_new_state():
    calls = []
    hooks.dispatch_ui({0: lambda: calls.append("click 0"), 1: lambda: calls.append("click 1")},
                      {2: lambda on: calls.append(("toggle 2", on))}, [1], {2: False})
    assert calls == ["click 1", ("toggle 2", False)]


def test_the_first_raising_callback_ends_the_dispatch():
    calls = []

    def fail():
        raise KeyError("from the callback")

    with pytest.raises(KeyError, match="from the callback"):
        hooks.dispatch_ui({0: fail}, {1: lambda on: calls.append(on)}, [0], {1: True})
    assert calls == []
    with pytest.raises(TypeError, match="not callable"):
        hooks.dispatch_ui({0: None}, {}, [0], {})


def test_an_id_without_a_callback_is_logged_and_skipped(capfd):
    calls = []
    hooks.dispatch_ui({}, {5: lambda on: calls.append(on)}, [4], {7: True, 5: True})
    assert calls == [True]
    err = capfd.readouterr().err
    assert "Click callback not found for ctrl_id: 4" in err
    assert "Toggle changed callback not found for ctrl_id: 7" in err
