"""`Input`: key and button names looked up lower-cased, a snapshot of the client's input state replaced whole at
every sync."""

import pytest

from rararerud.render import Input
from render_hooks import hooks

RAY = [1.0, 2.0, 3.0, 0.0, 0.0, -1.0]


def sync(tapped=(), held=(), mouse=(), ctrls=(), ray=None):
    """The service events of one sync: `tapped` keys and `mouse` buttons go down in one frame and up in the next,
    `held` keys go down and stay."""
    keyboard = [(list(tapped) + list(held), []), (list(held), list(tapped))]
    return (keyboard, [(list(mouse), []), ([], list(mouse))], list(ctrls), ray)


def test_a_new_input_is_empty_and_has_no_constructor():
    empty = hooks.input_after([])
    assert not any([empty.is_key_pressed("null"), empty.is_key_just_pressed("a"), empty.is_mouse_just_pressed("left"),
                    empty.is_ctrl_clicked(0)])
    assert empty.mouse_ray() == [0.0] * 6
    with pytest.raises(TypeError):
        Input()


def test_queries_lower_case_their_name_and_nothing_else():
    keys = [hooks.KEY_A, hooks.KEY_F5, hooks.KEY_ESC]
    first = hooks.input_after([sync(held=keys)])
    assert first.is_key_just_pressed("A") and first.is_key_pressed("a")
    held = hooks.input_after([sync(held=keys), sync(held=keys)])
    for name, expected in [("a", True), ("A", True), ("F5", True), ("ESC", True), ("Escape", False), (" a", False)]:
        assert held.is_key_pressed(name) is expected, name
    assert not held.is_key_just_pressed("a"), "a key held since the previous sync is not just pressed"


def test_keys_without_a_name_are_null_once():
    held = hooks.input_after([sync(held=[hooks.KEY_SHIFT, hooks.KEY_TAB])])
    assert held.is_key_pressed("null") and not held.is_key_pressed("shift")


def test_each_sync_replaces_the_snapshot():
    input_ = hooks.input_after([
        sync(tapped=[hooks.KEY_A], mouse=[hooks.MOUSE_LEFT, hooks.MOUSE_BACK], ctrls=[7, 7], ray=RAY),
    ])
    assert input_.is_key_just_pressed("a") and not input_.is_key_pressed("a")
    assert input_.is_mouse_just_pressed("LEFT") and input_.is_mouse_just_pressed("null")
    assert not input_.is_mouse_just_pressed("back")
    assert input_.is_ctrl_clicked(7) and not input_.is_ctrl_clicked(8)
    assert input_.mouse_ray() == RAY
    later = hooks.input_after([sync(ctrls=[7], ray=RAY), sync(held=[hooks.KEY_A])])
    assert later.mouse_ray() == [0.0] * 6 and not later.is_ctrl_clicked(7) and later.is_key_pressed("a")


def test_argument_types_are_checked():
    input_ = hooks.input_after([])
    with pytest.raises(TypeError, match="key"):
        input_.is_key_pressed(key=1)
    with pytest.raises(TypeError):
        input_.is_ctrl_clicked(-1)
    assert input_.is_key_pressed.__text_signature__ == "(self, key)"
    assert input_.is_key_pressed.__doc__.startswith("Check if a key is pressed.")
    assert input_.mouse_ray.__text_signature__ == "(self)"
