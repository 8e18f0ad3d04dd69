import gc
import weakref

import numpy as np
import pytest

import rararerud
from rararerud import DisjointIndices, SceneData


@pytest.mark.parametrize("batch, shape", [(None, ()), ((), ()), ((4,), (4,)), ([4], (4,)), ((0,), (0,))])
def test_batch_gives_the_shape(robot, batch, shape):
    data = SceneData(robot, batch)
    assert data.shape == shape
    assert data.ndim == len(shape)


@pytest.mark.parametrize("batch, error, text", [
    ((2, 3), TypeError, "currently the dim of batch must be 0 or 1."),
    (4, TypeError, "batch"),
    ("4", TypeError, "Can't extract `str` to `Vec`"),
    ((-1,), TypeError, "batch"),
])
def test_bad_batches_are_refused(robot, batch, error, text):
    with pytest.raises(error, match=text):
        SceneData(robot, batch)


def test_model_must_be_a_scene_model():
    with pytest.raises(TypeError, match="model"):
        SceneData(object())


def test_scene_model_has_no_constructor():
    with pytest.raises(TypeError, match="No constructor defined for SceneModel"):
        rararerud.SceneModel()


@pytest.mark.parametrize("indices, size", [
    ([3, 1, 3, 0], 3),
    ((2, 7), 2),
    (np.array([4, 4, 1], dtype=np.int64), 2),
    (np.array([False, True, True]), 2),
    ([], 0),
])
def test_disjoint_indices_count_distinct_indices(robot, indices, size):
    chosen = DisjointIndices(indices)
    assert chosen.size == len(chosen) == size
    assert SceneData(robot, (8,))[chosen].shape == (size,)


@pytest.mark.parametrize("indices", [[-1], "01", [True, False, True], [1, True], [0.5], 3, [[1]]])
def test_disjoint_indices_refuse_other_inputs(indices):
    with pytest.raises(TypeError, match="^Invalid input type for DisjointIndices$"):
        DisjointIndices(indices)


# Each case: a selection chain on a batch of four and the shape it gives.
@pytest.mark.parametrize("select, shape", [
    (lambda d: d[2], ()),
    (lambda d: d[True], ()),
    (lambda d: d[np.int64(3)], ()),
    (lambda d: d[np.array([True, False, True, False])], (2,)),
    (lambda d: d[[False, True]], (1,)),
    (lambda d: d[np.zeros(4, dtype=bool)], (0,)),
    (lambda d: d[DisjointIndices([3, 1])], (2,)),
    (lambda d: d[DisjointIndices([3, 1])][1], ()),
    (lambda d: d[np.array([True, False, True, True])][DisjointIndices([2, 0])], (2,)),
    (lambda d: d.get(index=1), ()),
])
def test_selections_give_their_shapes(robot, select, shape):
    assert select(SceneData(robot, (4,))).shape == shape


@pytest.mark.parametrize("select, error, text", [
    (lambda d: d[-1], TypeError, "^invalid index type$"),
    (lambda d: d[1.0], TypeError, "^invalid index type$"),
    (lambda d: d[[0, 1]], TypeError, "^invalid index type$"),
    (lambda d: d[0:2], TypeError, "^invalid index type$"),
    (lambda d: d[np.ones((2, 2), dtype=bool)], TypeError, "^invalid index type$"),
    (lambda d: d[np.array([0, 1])], TypeError, "^invalid index type$"),
    (lambda d: d[4], IndexError, "^world index out of range$"),
    (lambda d: d[np.array([False] * 4 + [True])], IndexError, "^world index out of range$"),
    (lambda d: d[DisjointIndices([1, 9])], IndexError, "^world index out of range$"),
    (lambda d: d[1][0], IndexError, "^cannot index a non-batched SceneData$"),
    (lambda d: d[1][DisjointIndices([0])], IndexError, "^not supported in non-batch data$"),
    (lambda d: d[1][[True]], IndexError, "^not supported in non-batch data$"),
])
def test_bad_selections_are_refused_when_made(robot, select, error, text):
    with pytest.raises(error, match=text):
        select(SceneData(robot, (4,)))


def test_a_position_beyond_a_list_selection_is_an_index_error(robot):
    chosen = SceneData(robot, (4,))[DisjointIndices([3, 1])]
    for beyond in (lambda: chosen[2], lambda: chosen[[False, False, True]], lambda: chosen[DisjointIndices([0, 2])]):
        with pytest.raises(IndexError, match="^world index out of range$"):
            beyond()
    assert chosen[1].shape == () and chosen[[False, True]].shape == (1,)


def test_an_unbatched_data_cannot_be_indexed(robot):
    with pytest.raises(IndexError, match="^cannot index a non-batched SceneData$"):
        SceneData(robot)[0]


def test_selections_share_the_low_data_object(robot):
    data = SceneData(robot, (4,))
    assert data[1].low is data.low
    assert data[DisjointIndices([2])][0].low is data.low
    assert SceneData(robot, (4,)).low is not data.low


def test_data_and_model_are_freed_once_dropped(robot):
    model = rararerud._load_model_from_mjcf_urdf_file(str(__import__("conftest").RESTING_ROBOT))
    data = SceneData(model, (2,))
    low = data.low
    chosen = data[1]
    refs = [weakref.ref(o) for o in (model, data, chosen, low)]
    del model, data, chosen, low
    gc.collect()
    assert [ref() for ref in refs] == [None] * 4
