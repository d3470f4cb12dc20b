#!/usr/bin/env python3
"""Prints the race's cost tables from the runs of bench/RaceCost.cpp that
scripts/bench-instructions makes: race_tables.py DIR N...

DIR/race-N/ holds, for N entrants:
  native.txt  the program's own output outside valgrind (regions, allocations, heap);
  full.*      callgrind's dumps of a whole run (every part of every frame);
  engine.*    callgrind's dumps of a run that counts the engine driver's frames alone
              (--toggle-collect=gcbench_engine_frame).
"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callgrind_parts import split  # noqa: E402

MODULE = "libgamecore.so"
HOST = "gamecore_race_cost"
PARTS = ("gcbench_engine_frame", "gcbench_world_frame", "gcbench_host_frame")


def dumps(pattern):
    """Region name -> the callgrind dump named after it."""
    found = {}
    for path in glob.glob(pattern):
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    found[line.split(": ")[-1].strip()] = path
                    break
                if line.startswith("positions:"):
                    break
    return found


def native(path):
    regions, allocations, heap = {}, {}, {}
    with open(path) as f:
        for line in f:
            w = line.split()
            if w[0] == "region":
                regions[w[1]] = {"frames": int(w[3]), "lines": int(w[5])}
            elif w[0] == "allocations":
                allocations[(w[1], w[2])] = {w[3]: int(w[4]), w[5]: int(w[6]), w[7]: int(w[8])}
            elif w[0] == "heap":
                heap = {"before": int(w[3]), "after": int(w[5]), "over": w[7]}
    return regions, allocations, heap


def measure(directory, n):
    d = os.path.join(directory, f"race-{n}")
    regions, allocations, heap = native(os.path.join(d, "native.txt"))
    full, engine = dumps(os.path.join(d, "full.*")), dumps(os.path.join(d, "engine.*"))
    result = {"heap": heap}
    for name in ("start", "race", "idle"):
        whole = split(full[name], functions=PARTS)
        alone = split(engine[name], module=MODULE, host=HOST)
        r = dict(regions[name])
        r["all"] = whole["summary"]
        r["engine"] = whole["function"]["gcbench_engine_frame"][0]
        r["world"] = whole["function"]["gcbench_world_frame"][0]
        r["drivers"] = r["all"] - r["engine"] - r["world"]  # the other drivers and the loop
        r["engine alone"] = alone["summary"]
        for k in ("answers", "notices", "console", "allocator", "entries", "nested"):
            r[k], r[k + " calls"] = alone[k]
        r["module"] = alone["module"]
        r["host rest"] = r["engine alone"] - r["entries"]  # the clock and the camera's check, outside the module
        for part in ("engine", "world", "host", "loop"):
            a = allocations.get((name, part), {"module": 0, "host": 0, "system": 0})
            r["alloc " + part] = a
        result[name] = r
    return result


def slope(xs, ys):
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx else float("nan")


def f0(x):
    return f"{x:,.0f}"


def main():
    directory, counts = sys.argv[1], [int(a) for a in sys.argv[2:]]
    m = {n: measure(directory, n) for n in counts}

    print("race frame (120 frames of the race in progress), instructions per frame:")
    row = "{:>3} {:>9} {:>9} {:>9} {:>9} {:>7} {:>9} {:>6} {:>8} {:>8} {:>8} {:>9} {:>9}"
    print(row.format("N", "all", "engine", "module", "answers", "calls", "per call", "rest",
                     "world", "drivers", "mod.allc", "host.allc", "wrld.allc"))
    for n in counts:
        r = m[n]["race"]
        fr = r["frames"]
        answers = r["answers"] - r["nested"]
        print(row.format(n, f0(r["all"] / fr), f0(r["engine alone"] / fr), f0(r["module"] / fr), f0(answers / fr),
                         f"{r['answers calls'] / fr:.1f}", f0(answers / max(r["answers calls"], 1)),
                         f0((r["notices"] + r["host rest"]) / fr), f0(r["world"] / fr), f0(r["drivers"] / fr),
                         f"{r['alloc engine']['module'] / fr:.2f}", f"{r['alloc engine']['host'] / fr:.2f}",
                         f"{(r['alloc world']['module'] + r['alloc world']['host']) / fr:.2f}"))
    if len(counts) > 1:
        per = lambda key: slope(counts, [m[n]["race"][key] / m[n]["race"]["frames"] for n in counts])
        print("each added entrant (least-squares slope over N = {}): engine driver {}, module {}, answers {}, world {}".format(
            ", ".join(map(str, counts)), f0(per("engine alone")), f0(per("module")), f0(per("answers")), f0(per("world"))))
    print("all: every part of the frame; engine: the engine driver's frame alone (clock, then the engine's")
    print("update, with the host's answers); module: the module's own work in it (its allocations included);")
    print("answers: the host's answers to its engine calls, calls: engine calls per frame, per call: their")
    print("average; rest: the module's enter/leave notices, the clock and the camera's check; world: the")
    print("moving world's step; drivers: the other drivers (script, game server, session) and the loop;")
    print("mod.allc / host.allc: allocations per frame in the engine driver's frame by the module / by the")
    print("host; wrld.allc: in the moving world's step (module's and host's)")

    print()
    print("event start (the enter-event frame to the countdown), instructions in all:")
    row = "{:>3} {:>6} {:>10} {:>10} {:>10} {:>10} {:>6} {:>8} {:>9} {:>9} {:>8} {:>8} {:>9} {:>9}"
    print(row.format("N", "frames", "all", "engine", "no console", "console", "lines", "per line", "module", "answers",
                     "world", "drivers", "mod.allc", "host.allc"))
    for n in counts:
        r = m[n]["start"]
        print(row.format(n, r["frames"], f0(r["all"]), f0(r["engine alone"]), f0(r["engine alone"] - r["console"]),
                         f0(r["console"]), r["lines"], f0(r["console"] / max(r["lines"], 1)), f0(r["module"]),
                         f0(r["answers"] - r["nested"]), f0(r["world"]), f0(r["drivers"]),
                         r["alloc engine"]["module"], r["alloc engine"]["host"]))
    print("engine: the engine driver's frames; no console: less the host's console (the module's lines formatted")
    print("and handed over, the host's keeping of them not); lines: trace lines written; module, answers, world,")
    print("drivers as above; mod.allc / host.allc: allocations in the engine driver's frames, in all")

    print()
    print("idle frame (free roam once the event is over, nothing due), instructions per frame:")
    row = "{:>3} {:>6} {:>9} {:>9} {:>9} {:>7} {:>9}"
    print(row.format("N", "frames", "engine", "module", "answers", "calls", "mod.allc"))
    for n in counts:
        r = m[n]["idle"]
        fr = r["frames"]
        print(row.format(n, fr, f0(r["engine alone"] / fr), f0(r["module"] / fr), f0((r["answers"] - r["nested"]) / fr),
                         f"{r['answers calls'] / fr:.1f}", f"{r['alloc engine']['module'] / fr:.2f}"))
    print("the shipped module's idle frame as an engine drives it: engine, module, answers, calls as above")

    print()
    print("module heap (bytes the module allocated and has not freed):")
    row = "{:>3} {:>14} {:>14} {:>10} {:>10}"
    print(row.format("N", "before event", "after event", "growth", "event over"))
    for n in counts:
        h = m[n]["heap"]
        print(row.format(n, f0(h["before"]), f0(h["after"]), f"{h['after'] - h['before']:+,}", h["over"]))
    print("before: at the start of the enter-event frame; after: after the last frame; event over: the host's")
    print("manager hands out no event any more")
    # Nested calls would mean host answers that call back into the module; the figures above
    # count such callbacks as the module's work.
    nested = sum(m[n][k]["nested calls"] for n in counts for k in ("start", "race"))
    if nested:
        print(f"({nested} host answers called back into the module; their module work counts as the module's)")


if __name__ == "__main__":
    sys.exit(main())
