#!/usr/bin/env python3
"""Splits one callgrind dump by loaded object and by named functions:
callgrind_parts.py FILE [--module OBJECT] [--host OBJECT] [--function NAME ...]

Prints "key value" lines:
  summary N            the dump's instructions, as callgrind sums them
  total N              the sum of the dump's self costs (a little more: it also counts
                       the calls still open when the dump was taken)
  function NAME N C    NAME's inclusive cost over all its calls, and its calls (NAME as
                       callgrind writes it, with or without its parameter list)
With --module and --host (suffixes of the loaded objects' paths, e.g. libgamecore.so and
the program's name), the calls from the one object into the other:
  answers N C          calls from the module into the host, inclusive (the host's answers
                       to engine calls and runtime services), but for the two below
  notices N C          the module's notices that it leaves for the host and is back
                       (EnterModule, LeaveModule: runtime services, not engine calls)
  console N C          the module's calls of the host's console (PrintWCharArray)
  allocator N C        the module's calls of operator new / delete, which the program
                       replaces (the module's own work)
  entries N C          calls from the host into the module, inclusive
  nested N C           of those, the ones made from inside a host answer (callbacks)
  module N             the module's own work: entries less everything it called in the
                       host but its allocator (answers, notices, console); exact also when answers call back into
                       the module, since the inclusive costs nest.
A call's inclusive cost is the cost line that follows its "calls=" line.
"""
import argparse
import re
import sys

NAME_LINE = re.compile(r"^(ob|fl|fi|fe|fn|cob|cfi|cfl|cfn)=(?:\((\d+)\))?\s*(.*)$")


def parse(path):
    names = {"ob": {}, "fn": {}, "fl": {}}
    kind_of = {"ob": "ob", "cob": "ob", "fn": "fn", "cfn": "fn", "fl": "fl", "fi": "fl", "fe": "fl", "cfi": "fl", "cfl": "fl"}
    fn_object = {}  # function name -> object name (where its own cost lines are)
    self_cost = {}  # (object, function) -> cost
    arcs = {}       # (caller object, caller fn, callee fn, explicit callee object or None) -> [calls, inclusive]
    summary = 0
    ob = fn = None
    cob = cfn = None
    pending = None  # calls of the call whose cost line comes next
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            c = line[0]
            if c.isdigit() or c in "+-*":
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                if pending is not None:
                    key = (ob, fn, cfn, cob)
                    entry = arcs.setdefault(key, [0, 0])
                    entry[0] += pending
                    entry[1] += cost
                    pending = None
                    cob = None
                else:
                    self_cost[(ob, fn)] = self_cost.get((ob, fn), 0) + cost
                continue
            if line.startswith("summary:"):
                summary = int(line.split()[1])
                continue
            if line.startswith("calls="):
                pending = int(line[6:].split()[0])
                continue
            m = NAME_LINE.match(line)
            if not m:
                continue
            key, ident, name = m.group(1), m.group(2), m.group(3)
            table = names[kind_of[key]]
            if ident is not None:
                if name:
                    table[ident] = name
                name = table.get(ident, "?" + ident)
            if key == "ob":
                ob = name
            elif key == "fn":
                fn = name
                fn_object.setdefault(fn, ob)
            elif key == "cob":
                cob = name
            elif key == "cfn":
                cfn = name
    return summary, fn_object, self_cost, arcs


def split(path, module=None, host=None, functions=()):
    """The figures described above, as a dictionary: "summary", "total", "function"
    (name -> (inclusive, calls)) and, with module and host, the pairs and "module"."""
    summary, fn_object, self_cost, arcs = parse(path)
    result = {"summary": summary, "total": sum(self_cost.values()), "function": {}}
    calls = []  # (caller object, caller fn, callee object, callee fn, count, inclusive)
    for (ob, fn, cfn, cob), (count, inclusive) in arcs.items():
        calls.append((ob, fn, cob or fn_object.get(cfn, ob), cfn, count, inclusive))
    for name in functions:
        n = c = 0
        for _, _, _, cfn, count, inclusive in calls:
            if cfn == name or cfn.startswith(name + "("):
                n += inclusive
                c += count
        result["function"][name] = (n, c)
    if not (module and host):
        return result
    is_module = lambda o: o is not None and o.endswith(module)
    is_host = lambda o: o is not None and o.endswith(host)
    sums = {k: [0, 0] for k in ("answers", "notices", "console", "allocator", "entries", "nested")}
    answered = set()  # host functions the module calls
    for ob, fn, cob, cfn, count, inclusive in calls:
        if is_module(ob) and is_host(cob):
            if "PrintWCharArray" in cfn:
                kind = "console"
            elif cfn.startswith("gchost::EnterModule") or cfn.startswith("gchost::LeaveModule"):
                kind = "notices"
            elif cfn.startswith("operator new") or cfn.startswith("operator delete"):
                kind = "allocator"
            else:
                kind = "answers"
                answered.add(cfn)
            sums[kind][0] += inclusive
            sums[kind][1] += count
    for ob, fn, cob, cfn, count, inclusive in calls:
        if is_host(ob) and is_module(cob):
            sums["entries"][0] += inclusive
            sums["entries"][1] += count
            if fn in answered:
                sums["nested"][0] += inclusive
                sums["nested"][1] += count
    for k, v in sums.items():
        result[k] = tuple(v)
    result["module"] = sums["entries"][0] - sums["answers"][0] - sums["notices"][0] - sums["console"][0]
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--module")
    parser.add_argument("--host")
    parser.add_argument("--function", action="append", default=[])
    args = parser.parse_args()
    r = split(args.file, args.module, args.host, args.function)
    print("summary", r["summary"])
    print("total", r["total"])
    for name, (n, c) in r["function"].items():
        print("function", name, n, c)
    for k in ("answers", "notices", "console", "allocator", "entries", "nested"):
        if k in r:
            print(k, *r[k])
    if "module" in r:
        print("module", r["module"])


if __name__ == "__main__":
    sys.exit(main())
