import os
import subprocess
import sys
import textwrap

import pytest

import rararerud


def test_real_dtype_is_float32_and_takes_no_arguments():
    assert rararerud.real_dtype() == "float32"
    with pytest.raises(TypeError):
        rararerud.real_dtype(1)


@pytest.mark.parametrize(
    "function, signature, summary",
    [
        (rararerud.real_dtype, "()", "Get the numpy dtype name of the scalar type used by this build."),
        (rararerud.init_thread_pool, "(num_threads=None, core_ids=None)",
         "Initialise the shared worker pool with explicit options."),
    ],
)
def test_docstrings_begin_with_their_text_signature(function, signature, summary):
    # The interpreter moves the leading "name(...)\n--\n\n" into __text_signature__.
    assert function.__text_signature__ == signature
    assert function.__doc__.startswith(summary)


# A sanitizer build's runtime has to reach the new interpreters too.
SANITIZER_VARIABLES = ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")


def run_fresh(code):
    """Runs code in a new interpreter: the worker pool is built once per process."""
    env = {name: os.environ[name] for name in SANITIZER_VARIABLES if name in os.environ}
    env["PYTHONPATH"] = ":".join(p for p in sys.path if p)
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        capture_output=True,
        text=True,
        env=env,
    )


def test_init_thread_pool_rejects_bad_options_then_builds_once():
    result = run_fresh(
        """
        import rararerud
        for kwargs, expected in [
            (dict(core_ids="01"), TypeError),
            (dict(num_threads=-1), TypeError),
        ]:
            try:
                rararerud.init_thread_pool(**kwargs)
            except expected as error:
                assert ("core_ids" if "core_ids" in kwargs else "num_threads") in str(error)
            else:
                raise AssertionError(kwargs)
        for core_ids, message in [([], "CPU affinity core list is empty"),
                                  ([0, 9999], "CPU core id 9999 is not available")]:
            try:
                rararerud.init_thread_pool(core_ids=core_ids)
            except RuntimeError as error:
                assert str(error) == message, str(error)
            else:
                raise AssertionError(core_ids)
        assert rararerud.init_thread_pool(num_threads=2, core_ids=[0]) is None
        try:
            rararerud.init_thread_pool()
        except RuntimeError as error:
            assert "already" in str(error)
        else:
            raise AssertionError("second init succeeded")
        print("ok")
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"


def test_import_reports_the_profiler_switch():
    result = run_fresh("import rararerud")
    assert result.returncode == 0, result.stderr
    assert "Tarquen profiler initialized: disabled" in result.stderr
