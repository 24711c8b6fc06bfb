"""Whole normal runs of a built program: "PROGRAM -q -n -o FILE", each document parsed.

Shared by the scripts that judge the suite from whole runs (thread_scaling.py, repeatability.py).
"""
import os
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree


def instance_rates(root):
    """Yields ((code, name, threads, simd), rate) for every result of one saved document."""
    for benchmark in root.iter("benchmark"):
        code = int(benchmark.get("id"))
        name = benchmark.get("name")
        for result in benchmark.iter("result"):
            key = (code, name, int(result.get("threads")), result.get("simd") != "0")
            yield key, float(result.get("result"))


def overall_score(root):
    return int(root.findtext("score"))


def whole_runs(program, runs, progress=None):
    """Runs the program `runs` times, one after another, and yields each run's document root."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "run.xml")
        for run in range(runs):
            subprocess.run([program, "-q", "-n", "-o", path], check=True,
                           stdout=subprocess.DEVNULL)
            if progress:
                progress(run + 1, runs)
            yield ElementTree.parse(path).getroot()
