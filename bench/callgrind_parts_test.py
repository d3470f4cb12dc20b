#!/usr/bin/env python3
"""Checks callgrind_parts.py on a small profile whose split is known: a program that calls the
module's update twice; the update calls three host answers (one of which calls back into the
module), the module's enter notice and the program's operator new."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callgrind_parts import split  # noqa: E402

PROFILE = """# callgrind format
version: 1
positions: line
events: Ir
summary: 1010

ob=(1) /build/bench/gamecore_race_cost
fl=(1) ???
fn=(7) main
0 0
cfn=(1) gcbench_engine_frame
calls=1 0
0 1010
fn=(1)
0 10
cob=(2) /build/src/libgamecore.so
cfn=(2) GameCore::Engine::Update(float)
calls=2 0
0 900
fn=(3) gchost::Answer(void*)
0 100
cob=(2)
cfn=(4) GameCore::Callback()
calls=1 0
0 30
fn=(5) gchost::EnterModule(void*)
0 5
fn=(6) operator new(unsigned long)
0 20

ob=(2)
fn=(2)
+1 745
cfn=(3)
calls=3 0
0 130
cob=(1)
cfn=(5)
calls=1 0
0 5
cob=(1)
cfn=(6)
calls=2 0
0 20
fn=(4)
0 30
"""


def main():
    with tempfile.NamedTemporaryFile("w", suffix=".cg", delete=False) as f:
        f.write(PROFILE)
    try:
        r = split(f.name, module="libgamecore.so", host="gamecore_race_cost", functions=["gcbench_engine_frame", "gchost::Answer"])
    finally:
        os.unlink(f.name)
    expected = {
        "summary": 1010,
        "total": 10 + 100 + 5 + 20 + 745 + 30,
        "function": {"gcbench_engine_frame": (1010, 1), "gchost::Answer": (130, 3)},
        # a call without cob= goes to the object the callee's own costs are in
        "answers": (130, 3),
        "notices": (5, 1),
        "console": (0, 0),
        "allocator": (20, 2),
        "entries": (900 + 30, 2 + 1),
        "nested": (30, 1),
        # the update's own 745, the callback's 30 and the allocator's 20
        "module": 745 + 30 + 20,
    }
    failures = [f"{k}: {r.get(k)!r}, expected {v!r}" for k, v in expected.items() if r.get(k) != v]
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
