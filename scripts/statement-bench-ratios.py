#!/usr/bin/env python3
"""Ratios of one statement benchmark run.

Reads the JSON output of one or more runs of StatementSQLBench
(--benchmark_format=json, or --benchmark_out=FILE; each repetition of
--benchmark_repetitions counts as a run of its own) and prints, for every
case, the rows per CPU second of each reader and its ratio to the plain raw
reader (RawClient) of the same run, plus the peak memory ratio. With several
runs it also prints the median and range of each ratio over the runs.

usage: scripts/statement-bench-ratios.py RUN.json [RUN.json ...]
"""
import json
import statistics
import sys


def ratios(path):
    """One dict of (case, reader) -> (rows/s, ratio, memory ratio) for each
    repetition in the file (--benchmark_repetitions), each reader against
    the RawClient of the same repetition."""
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
            raw = readers.get("RawClient")
            if raw is None:
                continue
            for reader, (rate, peak) in readers.items():
                memory = peak / raw[1] if raw[1] else float("nan")
                out[(case, reader)] = (rate, rate / raw[0], memory)
        runs.append(out)
    return runs


def main(paths):
    runs = []
    names = []
    for p in paths:
        for i, run in enumerate(ratios(p)):
            runs.append(run)
            names.append(p if i == 0 else f"{p} (repetition {i + 1})")
    paths = names
    keys = sorted({k for r in runs for k in r})
    for i, run in enumerate(runs):
        print(f"run {i + 1}: {paths[i]}")
        for key in keys:
            if key in run:
                rate, ratio, memory = run[key]
                print(f"  {key[0]:<14} {key[1]:<17} {rate:>14,.0f} rows/s  {ratio:5.2f}x  memory {memory:5.2f}x")
    if len(runs) > 1:
        print("median [min-max] of the ratio to RawClient over the runs:")
        for key in keys:
            values = [r[key][1] for r in runs if key in r]
            print(f"  {key[0]:<14} {key[1]:<17} {statistics.median(values):5.2f}x [{min(values):.2f}-{max(values):.2f}]")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
