#!/usr/bin/env python3
"""Which frames make a row's p99: reads the files `bench_play --render WxH --frame-times FILE`
wrote in repeated runs of the same rows and prints, for each row, the median, p99 and max of
every run, and the same of the per-frame minimum over the runs. A frame is slow in every run
only for a reason of its own (a text laid out again, an atlas upload, the menu's turning view
showing more of its forest); the machine's noise lands on different frames each run, so the
minimum over runs leaves it out. The frames that still make that row's p99 are listed.

    scripts/frame_times.py RUN1.tsv RUN2.tsv [...] [--column wall|cpu|game_thread]
"""
import argparse
import csv
import sys


def load(path, column):
    rows = {}
    with open(path, newline="") as f:
        for r in csv.DictReader(f, delimiter="\t"):
            rows.setdefault(r["row"], []).append(float(r[column]))
    return rows


def spread(values):
    v = sorted(values)
    return v[len(v) // 2], v[min(len(v) - 1, len(v) * 99 // 100)], v[-1]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("files", nargs="+")
    ap.add_argument("--column", default="wall", choices=["wall", "cpu", "game_thread"])
    args = ap.parse_args()
    try:
        runs = [load(p, args.column) for p in args.files]
    except (OSError, KeyError, ValueError) as e:
        sys.exit(f"frame_times: {e}")
    labels = [k for k in runs[0] if all(k in r for r in runs)]
    width = max([len(k) for k in labels] + [10])
    print(f"{args.column} ms; each run median/p99/max, then of the per-frame minimum over "
          f"{len(runs)} runs, and the frames that make that p99")
    for label in labels:
        n = min(len(r[label]) for r in runs)
        each = "  ".join("%.1f/%.1f/%.1f" % spread(r[label][:n]) for r in runs)
        least = [min(r[label][i] for r in runs) for i in range(n)]
        med, p99, top = spread(least)
        slow = sorted(i for i in range(n) if least[i] >= p99)
        print(f"{label:<{width}}  {each}  | min {med:.1f}/{p99:.1f}/{top:.1f}  frames {slow}")


if __name__ == "__main__":
    main()
