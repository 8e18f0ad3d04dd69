"""Every row of the user guide's table of common mistakes (docs/python.md) gives the error it names."""

import pathlib
import re

import numpy as np
import pytest

import rararerud
from scene_files import strider

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"
ROW = re.compile(r'^\| `(?P<code>[^`]+)` \| `(?P<error>\w+)`: "(?P<text>.*)" \| [^|]+ \|$', re.M)


def rows():
    section = GUIDE.read_text().split("## Common mistakes\n", 1)[1].split("\n## ", 1)[0]
    return [match.groupdict() for match in ROW.finditer(section)]


ROWS = rows()


def test_the_table_has_its_rows():
    assert len(ROWS) >= 6


@pytest.mark.parametrize("row", ROWS, ids=[row["code"] for row in ROWS])
def test_each_mistake_gives_the_error_of_its_row(row):
    model = strider()
    scope = {"np": np, "pathlib": pathlib, "rararerud": rararerud, "model": model,
             "data": rararerud.SceneData(model, (4,))}
    with pytest.raises(Exception) as caught:
        exec(row["code"], scope)
    assert type(caught.value).__name__ == row["error"]
    assert str(caught.value) == row["text"]
