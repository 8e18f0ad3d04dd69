"""A render thread that fails is no closed app: its error reaches the script, which exits with an error, while a close
the script asked for is still swallowed by the `with` block."""

import pytest

from conftest import run_fresh

# Generous: a hang, not a speed, is what this bound catches.
RUN_BOUND_S = 180

SCRIPT = """
import sys, time
import rararerud
import rararerud.render as render

model = rararerud.load_mjcf_str('''
<mujoco><worldbody>
  <body><joint type="slide"/><geom type="box" size="0.5 0.5 0.05"/></body>
</worldbody></mujoco>''')
data = rararerud.SceneData(model, (1,))
how = sys.argv[1]
with render.RenderApp(headless=True) as app:
    app.launch(model)
    app.sync(data)
    if how == "closed":
        app.close()
    else:
        render._fail_next_frame(app)
        app.sync(data)
        deadline = time.monotonic() + 120
        while not app.is_closed and time.monotonic() < deadline:
            time.sleep(0.05)
        print("ended", app.is_closed, flush=True)
    if how != "silent":
        # The next call: a failed thread raises its failure, a closed app RenderClosedError.
        app.sync(data)
print("after the block", flush=True)
"""

FAILURE = "rararerud.render.OtherRenderError: Unknown error:the render thread ended by a fatal error: "


@pytest.mark.parametrize("how, status, last_line", [
    # The next call raises the failure, with what ended the thread.
    ("called", 1, FAILURE),
    # No call after the failure: the block's exit raises it.
    ("silent", 1, FAILURE),
    # A close the script asked for: the next call's RenderClosedError ends the block quietly.
    ("closed", 0, "after the block"),
], ids=["called", "silent", "closed"])
def test_a_failed_render_thread_fails_the_script_and_a_close_does_not(how, status, last_line):
    result = run_fresh(SCRIPT, how, timeout=RUN_BOUND_S)
    assert result.returncode == status, result.stderr[-2000:]
    if status == 0:
        assert result.stdout.splitlines()[-1] == last_line
        return
    assert "ended True" in result.stdout
    assert "after the block" not in result.stdout
    raised = [line for line in result.stderr.splitlines() if line.startswith("rararerud.render.")]
    assert raised and raised[-1].startswith(last_line), result.stderr[-2000:]
    assert "bad_alloc" in raised[-1]
