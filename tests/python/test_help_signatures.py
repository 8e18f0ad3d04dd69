"""help() shows every public class with a docstring and every instance method with its real signature."""

import inspect
import pydoc
import types

import pytest

import rararerud


def public_classes():
    modules = {"rararerud": rararerud}
    modules.update({f"rararerud.{name}": m for name, m in vars(rararerud).items() if isinstance(m, types.ModuleType)})
    found = {}
    for prefix, module in modules.items():
        for name, value in vars(module).items():
            if not name.startswith("_") and isinstance(value, type) and not issubclass(value, BaseException):
                found[f"{prefix}.{name}"] = value
    return found


CLASSES = public_classes()


def instance_methods(cls):
    return {name: member for name, member in vars(cls).items()
            if not name.startswith("_") and type(member).__name__ == "instancemethod"}


def test_the_walk_reaches_every_submodule():
    assert {"rararerud.SceneModel", "rararerud.planner.MotionPlanner", "rararerud.tsd.World",
            "rararerud.low.RaycastInfo", "rararerud.ik.IkChain"} <= set(CLASSES)


@pytest.mark.parametrize("name", sorted(CLASSES))
def test_classes_and_their_constructors_have_docstrings(name):
    cls = CLASSES[name]
    assert (cls.__doc__ or "").strip(), name
    init = vars(cls).get("__init__")
    if init is not None:
        assert (init.__doc__ or "").strip(), f"{name}.__init__"


@pytest.mark.parametrize("name", sorted(CLASSES))
def test_instance_methods_show_self_then_their_arguments(name):
    # A text signature must not say "$self": the interpreter would drop that
    # parameter and then, for the bound method, the first real one.
    for method_name, method in instance_methods(CLASSES[name]).items():
        shown = f"{name}.{method_name}"
        if method.__func__.__text_signature__ is None:
            assert method.__doc__.startswith(f"{method_name}(self"), shown
            continue
        assert "$self" not in method.__func__.__text_signature__, shown
        params = list(inspect.signature(getattr(CLASSES[name], method_name)).parameters)
        assert params[:1] == ["self"], f"{shown}{params}"


def test_help_of_a_model_method_lists_all_its_arguments():
    model = rararerud.load_mjcf_str('<mujoco><worldbody><body name="b"><freejoint/><geom size="0.1"/></body>'
                                    '</worldbody><sensor><framepos name="p" objtype="body" objname="b"/></sensor></mujoco>')
    assert str(inspect.signature(rararerud.SceneModel.get_sensor_value)) == "(self, id, data)"
    assert str(inspect.signature(model.get_sensor_value)) == "(id, data)"
    assert "get_sensor_value(self, id, data)" in pydoc.plain(pydoc.render_doc(rararerud.SceneModel))
    assert str(inspect.signature(rararerud.low.LowSceneModel.get_sensor_frames)) == "(self)"
