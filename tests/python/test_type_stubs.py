"""The build writes type stubs beside the module: a type checker reads them without an error of their own, sees the
types the docstrings give, and the stubs carry the module's docstrings."""

import ast
import os
import subprocess
import sys
import textwrap
import types
from pathlib import Path

import rararerud

STUBS = Path(rararerud.__file__).parent / "rararerud"

PROGRAM = textwrap.dedent("""\
    import rararerud
    from rararerud import tsd

    world = tsd.World()
    reveal_type(world.hierarchy.bodies)
    reveal_type(tsd.JointType.Revolute)
    reveal_type(tsd.Visual().fog_color)
    reveal_type(rararerud.SceneData.get)
    reveal_type(rararerud.low.ColliderShape.Sdf)
    count: int = world.name
    """)

REVEALED = [
    (5, '"builtins.list[rararerud.tsd.Body]"'),
    (6, '"rararerud.tsd.JointType"'),
    (7, '"builtins.list[builtins.float]"'),
    (8, "index: Union[builtins.int, numpy.ndarray[Any, numpy.dtype[numpy.bool_]], rararerud.DisjointIndices]"),
    (9, '"rararerud.low.ColliderShape"'),
]


def test_a_type_checker_reads_the_stubs_and_the_types_they_give(tmp_path):
    program = tmp_path / "use.py"
    program.write_text(PROGRAM)
    checked = subprocess.run([sys.executable, "-m", "mypy", "--cache-dir", str(tmp_path / "cache"), str(program)],
                             capture_output=True, text=True, env={**os.environ, "MYPYPATH": str(STUBS.parent)},
                             timeout=600)
    lines = checked.stdout.splitlines()
    for line, revealed in REVEALED:
        assert any(f"use.py:{line}: note: Revealed type is" in out and revealed in out for out in lines), checked.stdout
    errors = [out for out in lines if ": error:" in out]
    assert errors == [f"{program}:10: error: Incompatible types in assignment (expression has type \"str\", "
                      "variable has type \"int\")  [assignment]"], checked.stdout


def stub_of(dotted):
    parts = dotted.split(".")[1:]
    package = STUBS.joinpath(*parts, "__init__.pyi")
    return ast.parse((package if package.exists() else STUBS.joinpath(*parts[:-1], parts[-1] + ".pyi")).read_text())


def classes_of(tree):
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}


def test_every_module_and_public_class_has_a_stub_carrying_its_docstring():
    modules = {"rararerud": rararerud}
    modules.update({f"rararerud.{name}": value for name, value in vars(rararerud).items()
                    if isinstance(value, types.ModuleType)})
    for dotted, module in modules.items():
        stubbed = classes_of(stub_of(dotted))
        for name, cls in vars(module).items():
            if name.startswith("_") or not isinstance(cls, type) or cls.__name__ != name:
                continue
            assert name in stubbed, f"{dotted}.{name}"
            assert ast.get_docstring(stubbed[name], clean=False) == cls.__doc__, f"{dotted}.{name}"


def attribute_docs(cls_node):
    """Each annotated class attribute with the string that follows it."""
    docs = {}
    for node, following in zip(cls_node.body, cls_node.body[1:]):
        if isinstance(node, ast.AnnAssign) and isinstance(following, ast.Expr) \
                and isinstance(following.value, ast.Constant):
            docs[node.target.id] = following.value.value
    return docs


def test_members_and_properties_carry_their_texts():
    tsd_classes = classes_of(stub_of("rararerud.tsd"))
    assert attribute_docs(tsd_classes["CoACDApxMode"]) == {"Ch": "Build convex hull approximations.",
                                                            "Box": "Build box approximations."}
    assert attribute_docs(tsd_classes["SolverType"]) == {"Newton": "Primal Newton solver in generalized velocity space."}
    shapes = attribute_docs(classes_of(stub_of("rararerud"))["Shape"])
    assert shapes["Plane"] == "Sized plane shape." and len(shapes) == 10
    colliders = attribute_docs(classes_of(stub_of("rararerud.low"))["ColliderShape"])
    assert colliders["Sdf"] == "Compile-baked SDF octree shape." and len(colliders) == 9
    fog_end = next(node for node in tsd_classes["Visual"].body
                   if isinstance(node, ast.FunctionDef) and node.name == "fog_end")
    assert ast.get_docstring(fog_end, clean=False) == rararerud.tsd.Visual.fog_end.__doc__
    assert ast.unparse(fog_end.returns) == "builtins.float"
