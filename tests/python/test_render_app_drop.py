"""A render app left to the interpreter, never closed, still stops its renderer thread and lets the process end."""

import pytest

from conftest import run_fresh

# Generous: a hang, not a speed, is what this bound catches.
EXIT_BOUND_S = 120

DROP = """
import gc, os, sys
import rararerud
import rararerud.render as render

def threads():
    return len(os.listdir("/proc/self/task"))

model = rararerud.load_mjcf_str('''
<mujoco><worldbody><camera name="top" pos="0 0 3"/>
  <body><joint type="slide"/><geom type="box" size="0.5 0.5 0.05"/></body>
</worldbody></mujoco>''')
model.cameras[0].set_render_target("image", 16, 16)
data = rararerud.SceneData(model, (1,))

class SelfHolding(render.RenderApp):
    pass

cycle, dropped, slowed = sys.argv[1] == "cycle", sys.argv[2] == "dropped", sys.argv[3] == "slowed"
before = threads()
app = SelfHolding(headless=True) if cycle else render.RenderApp(headless=True)
app.launch(model)
app.sync(data, wait=True)
if slowed:
    # The frame that takes the last sync runs long, as on a loaded machine.
    render._delay_next_frame(app, 3.0)
# A capture still in flight when the app goes.
pending = app.get_camera(0).capture()
app.sync(data)
running = threads()
if cycle:
    app.me = app
if dropped:
    del app, pending
    gc.collect()
print(before, running, threads())
"""


@pytest.mark.parametrize("held, when, pace", [
    ("plain", "dropped", "steady"),  # the last reference goes
    ("cycle", "dropped", "steady"),  # only the collector finds it
    ("plain", "at_exit", "steady"),  # still referenced when the interpreter ends
    ("cycle", "at_exit", "steady"),
    # A renderer thread seconds behind is waited for, never left running while the process ends.
    ("plain", "dropped", "slowed"),
    ("plain", "at_exit", "slowed"),
])
def test_a_dropped_app_stops_its_renderer_and_the_process_exits_cleanly(held, when, pace):
    result = run_fresh(DROP, held, when, pace, timeout=EXIT_BOUND_S)
    assert result.returncode == 0, result.stderr[-2000:]
    assert "terminate" not in result.stderr
    assert "Failed to stop render app" not in result.stderr and "detaching it" not in result.stderr
    before, running, after = map(int, result.stdout.split())
    assert running > before, "the renderer runs threads of its own"
    if when == "dropped":
        assert after == before, "dropping the app ends every thread it started"
