"""Writes type stubs (.pyi) for the built extension module and its submodules,
read from the module itself: every class, function, method and property with
its docstring, and the types its signatures and property docstrings name.

    write_stubs.py MODULE_DIR NAME

imports NAME from MODULE_DIR and writes MODULE_DIR/NAME/__init__.pyi and one
stub per submodule beside it. A type the stubs cannot resolve is written as
`typing.Any`, so a stub always parses."""

import ast
import importlib
import inspect
import keyword
import re
import shutil
import sys
import types
from pathlib import Path

BUILTIN_TYPES = {"int", "float", "complex", "str", "bytes", "bytearray", "memoryview", "bool", "list", "dict", "set",
                 "frozenset", "tuple", "object", "type", "slice"}
TYPING_NAMES = {"Any", "Optional", "Union", "List", "Dict", "Tuple", "Set", "FrozenSet", "Callable", "Iterable",
                "Iterator", "Sequence", "Mapping", "Type", "Literal"}
# Names the binding layer writes for Python objects it does not type further.
LOOSE_NAMES = {"handle": "typing.Any", "capsule": "typing.Any", "buffer": "typing.Any", "kwargs": "typing.Any",
               "args": "typing.Any", "function": "typing.Callable[..., typing.Any]",
               "iterator": "typing.Iterator[typing.Any]", "iterable": "typing.Iterable[typing.Any]",
               "sequence": "typing.Sequence[typing.Any]", "ndarray": "numpy.ndarray"}
NUMPY_SCALARS = {"bool": "numpy.bool_", "int": "numpy.int64", "float": "numpy.float64"}
# Members every class has from the binding layer or from object.
SKIPPED_MEMBERS = {"__dict__", "__doc__", "__module__", "__weakref__", "__qualname__", "__firstlineno__",
                   "__static_attributes__", "_pybind11_conduit_v1_", "__annotations__", "__member_docs__"}
# "    name (type): text" in a docstring's "Args:" block, "    type: text"
# in its "Returns:" block.
ARG_LINE = re.compile(r"^    (\w+) \((.+?)\):")
RETURN_LINE = re.compile(r"^    ([^:\s][^:]*):")


class Unresolved(Exception):
    pass


class Stubs:
    def __init__(self, root):
        self.root = root
        # Dotted name to module; a submodule's own `__name__` may be its last
        # part only, which class `__module__` values and signatures then use.
        self.modules = {}
        self.short_names = {}
        self._collect(root, root.__name__)

    def _collect(self, module, dotted):
        self.modules[dotted] = module
        self.short_names.setdefault(module.__name__, dotted)
        for name, value in vars(module).items():
            if isinstance(value, types.ModuleType) and value not in self.modules.values() \
                    and value.__name__.split(".")[-1] == name:
                self._collect(value, f"{dotted}.{name}")

    def dotted(self, module):
        return next(name for name, value in self.modules.items() if value is module)

    def canonical(self, dotted):
        """`dotted` with its module written in full, or None when it names
        no class or module."""
        head, _, rest = dotted.partition(".")
        if head in self.short_names and head != self.root.__name__:
            dotted = self.short_names[head] + ("." + rest if rest else "")
        return dotted if self._resolves(dotted) else None

    # --- annotations ------------------------------------------------------

    def annotation(self, text, module):
        """The annotation `text` with every name qualified, or typing.Any."""
        try:
            tree = ast.parse(text.strip(), mode="eval").body
            return ast.unparse(self._qualify(tree, module))
        except (SyntaxError, Unresolved, RecursionError):
            return "typing.Any"

    def _qualify(self, node, module):
        if isinstance(node, ast.Constant) and node.value is None:
            return node
        if isinstance(node, ast.Constant) and node.value is Ellipsis:
            return node
        if isinstance(node, ast.Name):
            return ast.parse(self._qualified_name(node.id, module), mode="eval").body
        if isinstance(node, ast.Attribute):
            dotted = self.canonical(ast.unparse(node))
            if dotted:
                return ast.parse(dotted, mode="eval").body
            raise Unresolved(ast.unparse(node))
        if isinstance(node, ast.BinOp) and isinstance(node.op, ast.BitOr):
            return ast.BinOp(self._qualify(node.left, module), ast.BitOr(), self._qualify(node.right, module))
        if isinstance(node, ast.List):
            return ast.List([self._qualify(e, module) for e in node.elts], ast.Load())
        if isinstance(node, ast.Tuple):
            return ast.Tuple([self._qualify(e, module) for e in node.elts], ast.Load())
        if isinstance(node, ast.Subscript):
            base = self._qualify(node.value, module)
            if ast.unparse(base) == "numpy.ndarray":
                return ast.parse(f"numpy.typing.NDArray[{self._numpy_scalar(node.slice, module)}]", mode="eval").body
            return ast.Subscript(base, self._qualify(node.slice, module), ast.Load())
        raise Unresolved(ast.dump(node))

    def _numpy_scalar(self, node, module):
        for inner in ast.walk(node):
            if isinstance(inner, ast.Attribute) and ast.unparse(inner).startswith("numpy.") \
                    and self._resolves(ast.unparse(inner)):
                return ast.unparse(inner)
            if isinstance(inner, ast.Name) and inner.id in NUMPY_SCALARS:
                return NUMPY_SCALARS[inner.id]
        return "typing.Any"

    def _qualified_name(self, name, module):
        if isinstance(getattr(module, name, None), type):
            return f"{self.dotted(module)}.{name}"
        if name in BUILTIN_TYPES:
            return f"builtins.{name}"
        if name in TYPING_NAMES:
            return f"typing.{name}"
        if name in LOOSE_NAMES:
            return LOOSE_NAMES[name]
        raise Unresolved(name)

    def _resolves(self, dotted):
        """Whether `dotted` names a class or module of ours, or anything of
        the standard modules the stubs import."""
        head, _, rest = dotted.partition(".")
        if head == self.root.__name__:
            value = self.root
        elif head in ("numpy", "os", "typing", "builtins"):
            value = importlib.import_module(head)
        else:
            return False
        for part in rest.split(".") if rest else []:
            if not hasattr(value, part):
                return False
            value = getattr(value, part)
        return head != self.root.__name__ or isinstance(value, (type, types.ModuleType))

    # --- signatures -------------------------------------------------------

    def parameters(self, text, module, method):
        """The parameter list of a binding-layer signature, with qualified
        types and every default written as `...`."""
        out = []
        for index, item in enumerate(split_top_level(text)):
            item = item.strip()
            if not item:
                continue
            if item in ("*", "/"):
                out.append(item)
                continue
            name, _, rest = item.partition(":")
            annotation_text, has_default, _ = rest.partition("=")
            if "=" in name:
                name, _, _ = name.partition("=")
                has_default = "="
            name = name.strip()
            stars = name[: len(name) - len(name.lstrip("*"))]
            bare = name.lstrip("*")
            if not bare.isidentifier() or keyword.iskeyword(bare):
                raise Unresolved(item)
            if method and index == 0 and not stars:
                out.append(bare)
                continue
            entry = stars + bare
            if annotation_text.strip() and not stars:
                entry += ": " + self.annotation(annotation_text, module)
            elif stars:
                entry += ": typing.Any"
            if has_default:
                entry += " = ..."
            out.append(entry)
        return out

    def signatures(self, name, function, module, method):
        """(parameters, return type, docstring) for each form of a callable."""
        doc = function.__doc__ or ""
        if getattr(function, "__text_signature__", None):
            try:
                signature = inspect.signature(function)
            except (ValueError, TypeError):
                signature = None
            if signature is not None:
                documented, result = self.documented_types(doc, module)
                params = []
                for i, p in enumerate(signature.parameters.values()):
                    text = str(p.replace(annotation=p.empty, default=p.empty))
                    if not (i == 0 and method) and p.name in documented and not text.startswith("*"):
                        text += ": " + documented[p.name]
                    params.append(text + (" = ..." if p.default is not p.empty else ""))
                params = insert_markers(params, list(signature.parameters.values()))
                return [(params, result, doc)]
        lines = doc.split("\n")
        pattern = re.compile(rf"^{re.escape(name)}\((.*)\)(?: -> (.+))?$")
        if len(lines) > 1 and lines[1] == "Overloaded function.":
            forms = []
            for block in re.split(r"\n\n(?=\d+\. )", "\n".join(lines[3:])):
                head, _, body = block.partition("\n")
                match = pattern.match(re.sub(r"^\d+\. ", "", head))
                if match:
                    forms.append(self._form(match, body.strip("\n"), module, method))
            if forms:
                return forms
        match = pattern.match(lines[0]) if lines else None
        if match:
            return [self._form(match, "\n".join(lines[1:]).strip("\n"), module, method)]
        fallback = ["self"] if method else []
        return [(fallback + ["*args: typing.Any", "**kwargs: typing.Any"], "typing.Any", doc)]

    def documented_types(self, doc, module):
        """The parameter types of a docstring's "Args:" block and the type
        of its "Returns:" block (typing.Any without one)."""
        params, result, block = {}, "typing.Any", None
        for line in doc.split("\n"):
            if line in ("Args:", "Returns:", "Raises:", "Yields:"):
                block = line
                continue
            if block == "Args:" and (match := ARG_LINE.match(line)):
                params[match.group(1)] = self.annotation(match.group(2), module)
            elif block == "Returns:" and result == "typing.Any" and (match := RETURN_LINE.match(line)):
                result = self.annotation(match.group(1), module)
        return params, result

    def _form(self, match, body, module, method):
        try:
            params = self.parameters(match.group(1), module, method)
        except Unresolved:
            params = (["self"] if method else []) + ["*args: typing.Any", "**kwargs: typing.Any"]
        result = self.annotation(match.group(2), module) if match.group(2) else "typing.Any"
        return params, result, body

    # --- writing ----------------------------------------------------------

    def write_function(self, out, indent, name, function, module, method, decorator=None):
        forms = self.signatures(name, function, module, method)
        for params, result, doc in forms:
            if len(forms) > 1:
                out.append(f"{indent}@typing.overload")
            if decorator:
                out.append(f"{indent}@{decorator}")
            if decorator == "staticmethod" and params and params[0] == "self":
                params = params[1:]
            if name in ("__eq__", "__ne__"):
                params, result = ["self", "other: builtins.object"], "builtins.bool"
            elif name == "__init__":
                result = "None"
            out.append(f"{indent}def {name}({', '.join(params)}) -> {result}:")
            out.append(body(indent + "    ", doc))

    def write_property(self, out, indent, name, prop, module):
        doc = prop.__doc__ or ""
        match = re.match(r"^(.+?): \(Read", doc)
        if match:
            result = self.annotation(match.group(1), module)
        elif prop.fget is not None:
            forms = self.signatures("", prop.fget, module, True) if prop.fget.__doc__ else []
            result = forms[0][1] if len(forms) == 1 else "typing.Any"
        else:
            result = "typing.Any"
        out.append(f"{indent}@property")
        out.append(f"{indent}def {name}(self) -> {result}:")
        out.append(body(indent + "    ", doc))
        if prop.fset is not None:
            out.append(f"{indent}@{name}.setter")
            out.append(f"{indent}def {name}(self, value: {result}) -> None: ...")

    def write_class(self, out, indent, name, cls, module):
        bases = [self._base(base, module) for base in cls.__bases__]
        bases = [base for base in bases if base]
        out.append(f"{indent}class {name}{'(' + ', '.join(bases) + ')' if bases else ''}:")
        inner = indent + "    "
        start = len(out)
        if cls.__doc__ and not cls.__doc__.startswith(f"{name}("):
            out.append(body(inner, cls.__doc__))
        members = dict(vars(cls))
        if "__init__" not in members and getattr(cls.__init__, "__doc__", None) \
                and cls.__init__ is not object.__init__ and type(cls.__init__).__name__ == "instancemethod":
            members = {"__init__": cls.__init__, **members}
        member_docs = members.get("__member_docs__", {})
        for member, value in members.items():
            if member in SKIPPED_MEMBERS or not member.isidentifier() or keyword.iskeyword(member):
                continue
            if isinstance(value, property):
                self.write_property(out, inner, member, value, module)
            elif isinstance(value, staticmethod):
                self.write_function(out, inner, member, value.__func__, module, False, "staticmethod")
            elif isinstance(value, classmethod):
                self.write_function(out, inner, member, value.__func__, module, True, "classmethod")
            elif isinstance(value, type) and value.__qualname__ == f"{cls.__qualname__}.{member}":
                self.write_class(out, inner, member, value, module)
            elif callable(value) and not isinstance(value, type):
                if member == "__hash__":
                    continue
                self.write_function(out, inner, member, value, module, True)
            elif value is None and member == "__hash__":
                out.append(f"{inner}__hash__: typing.ClassVar[None]  # type: ignore[assignment]")
            else:
                out.append(f"{inner}{member}: typing.ClassVar[{self._value_type(value, module)}]")
                if member in member_docs:
                    out.append(body(inner, member_docs[member]))
        if len(out) == start:
            out.append(f"{inner}...")

    def _base(self, base, module):
        if base is object or base.__name__ == "pybind11_object":
            return None
        if base.__module__ == "builtins":
            return f"builtins.{base.__name__}"
        return self.canonical(f"{base.__module__}.{base.__qualname__}")

    def _value_type(self, value, module):
        cls = type(value)
        if cls.__module__ == "builtins" and cls.__name__ in BUILTIN_TYPES:
            return f"builtins.{cls.__name__}"
        return self.canonical(f"{cls.__module__}.{cls.__qualname__}") or "typing.Any"

    def module_stub(self, module):
        out = []
        if module.__doc__:
            out.append(body("", module.__doc__))
        out += ["import builtins", "import os", "import typing", "", "import numpy", "import numpy.typing", ""]
        out += [f"import {name}" for name in sorted(self.modules)]
        out.append("")
        for name, value in vars(module).items():
            if name.startswith("__") or not name.isidentifier() or keyword.iskeyword(name):
                continue
            if isinstance(value, types.ModuleType):
                continue
            if isinstance(value, type):
                home = self.canonical(f"{value.__module__}.{value.__qualname__}")
                if value.__name__ == name and home in (None, f"{self.dotted(module)}.{name}"):
                    out.append("")
                    self.write_class(out, "", name, value, module)
                else:
                    out.append(f"{name} = {home}" if home else f"{name}: typing.Any")
            elif callable(value):
                out.append("")
                self.write_function(out, "", name, value, module, False)
            else:
                out.append(f"{name}: {self._value_type(value, module)}")
        return "\n".join(out) + "\n"

    def write(self, directory):
        target = directory / self.root.__name__
        staging = directory / f".{self.root.__name__}-stubs"
        shutil.rmtree(staging, ignore_errors=True)
        staging.mkdir()
        for name, module in self.modules.items():
            parts = name.split(".")[1:]
            has_children = any(other.startswith(name + ".") for other in self.modules)
            path = staging.joinpath(*parts, "__init__.pyi") if has_children or not parts else \
                staging.joinpath(*parts[:-1], parts[-1] + ".pyi")
            path.parent.mkdir(parents=True, exist_ok=True)
            text = self.module_stub(module)
            ast.parse(text, filename=str(path))
            path.write_text(text)
        shutil.rmtree(target, ignore_errors=True)
        staging.rename(target)


def split_top_level(text):
    """Splits a parameter list on the commas outside brackets and quotes."""
    items, depth, quote, start = [], 0, None, 0
    for i, c in enumerate(text):
        if quote:
            if c == quote and text[i - 1] != "\\":
                quote = None
        elif c in "'\"":
            quote = c
        elif c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            items.append(text[start:i])
            start = i + 1
    items.append(text[start:])
    return items


def insert_markers(params, parameters):
    """Adds the `/` and `*` markers an introspected signature implies."""
    out, seen_keyword_only = [], False
    for i, (text, p) in enumerate(zip(params, parameters)):
        if p.kind is p.KEYWORD_ONLY and not seen_keyword_only:
            out.append("*")
            seen_keyword_only = True
        out.append(text)
        if p.kind is p.POSITIONAL_ONLY and (i + 1 == len(parameters) or parameters[i + 1].kind is not p.POSITIONAL_ONLY):
            out.append("/")
    return out


def body(indent, doc):
    if not doc:
        return f"{indent}..."
    text = doc.replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
    if text.endswith('"'):
        text = text[:-1] + '\\"'
    return f'{indent}"""{text}"""'


def main():
    directory, name = Path(sys.argv[1]), sys.argv[2]
    sys.path.insert(0, str(directory))
    Stubs(__import__(name)).write(directory)


if __name__ == "__main__":
    main()
