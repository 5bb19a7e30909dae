#!/usr/bin/env python3
"""Ratios of the readers of a server benchmark run.

Reads the JSON output of one or more runs of a benchmark whose functions are
named BM_<case>_<reader> and report rows/s (rows per CPU second) and peak_kB
(StatementSQLBench, BrowseBench; --benchmark_format=json, or
--benchmark_out=FILE; each repetition of --benchmark_repetitions counts as a
run of its own) and prints, for every case, the rows per CPU second of each
reader and its ratio to the base reader of the same run (RawClient, or the
one --base names), plus the peak memory ratio. With several runs it also
prints the median and range of each ratio over the runs, and each reader's
median CPU time a row with its ratio to the base reader's median.

usage: scripts/bench-ratios.py [--base READER] RUN.json [RUN.json ...]
"""
import json
import statistics
import sys


def ratios(path, base):
    """One dict of (case, reader) -> (rows/s, ratio, memory ratio) for each
    repetition in the file (--benchmark_repetitions), each reader against
    the base reader of the same repetition."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    figures = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or "rows/s" not in b:
            continue
        case, reader = b["name"].split("/")[0][len("BM_"):].rsplit("_", 1)
        repetition = b.get("repetition_index", 0)
        figures.setdefault(repetition, {}).setdefault(case, {})[reader] = (b["rows/s"], b.get("peak_kB", 0.0))
    runs = []
    for repetition in sorted(figures):
        out = {}
        for case, readers in figures[repetition].items():
            raw = readers.get(base)
            if raw is None:
                continue
            for reader, (rate, peak) in readers.items():
                memory = peak / raw[1] if raw[1] else float("nan")
                out[(case, reader)] = (rate, rate / raw[0], memory)
        runs.append(out)
    return runs


def main(args):
    base = "RawClient"
    if args[:1] == ["--base"] and len(args) > 2:
        base, args = args[1], args[2:]
    runs = []
    names = []
    for p in args:
        for i, run in enumerate(ratios(p, base)):
            runs.append(run)
            names.append(p if i == 0 else f"{p} (repetition {i + 1})")
    keys = sorted({k for r in runs for k in r})
    for i, run in enumerate(runs):
        print(f"run {i + 1}: {names[i]}")
        for key in keys:
            if key in run:
                rate, ratio, memory = run[key]
                print(f"  {key[0]:<14} {key[1]:<17} {rate:>14,.0f} rows/s  {ratio:5.2f}x  memory {memory:5.2f}x")
    if len(runs) > 1:
        print(f"median [min-max] of the ratio to {base} over the runs:")
        for key in keys:
            values = [r[key][1] for r in runs if key in r]
            print(f"  {key[0]:<14} {key[1]:<17} {statistics.median(values):5.2f}x [{min(values):.2f}-{max(values):.2f}]")
        print(f"median [min-max] CPU time a row over the runs, and the median's ratio to {base}'s:")
        for key in keys:
            times = [1e9 / r[key][0] for r in runs if key in r]
            bases = [1e9 / r[(key[0], base)][0] for r in runs if (key[0], base) in r]
            median = statistics.median(times)
            print(f"  {key[0]:<14} {key[1]:<17} {median:8.0f} ns [{min(times):.0f}-{max(times):.0f}]"
                  f"  {median / statistics.median(bases):5.2f}x")


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1:] == ["--base"]:
        sys.exit(__doc__)
    main(sys.argv[1:])
