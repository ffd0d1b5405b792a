#!/usr/bin/env python3
"""Fairness of the threats, measured over many seeds of both chapters.

Plays each chapter headless with the threats active, three ways, and prints a table:
  - the walkthrough (--autoplay) evading as a careful player would,
  - the walkthrough with its evasion switched off (--no-evasion),
  - a player who stands still at the start.
For each: how many runs finish the chapter, how many die, and for the player who stands
still how long they survive. A run that is caught and never killed is counted as frozen.

    python3 scripts/fairness.py                      # 20 seeds, both chapters
    python3 scripts/fairness.py --seeds 5 --jobs 4 --chapters "test 2"

Targets, both chapters: standing still survives the first 60 s in every seed and is found
within 5 minutes in at least half; the evading walkthrough finishes in at least 15 of 20;
without evasion it dies in at least half; no run ends frozen in a caught state.
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DEFAULT_BIN = os.path.join(ROOT, "build", "release", "app", "nightwail")
CHAPTER_NAMES = {"test 2": "chapter one", "test 3": "chapter two"}
STAND_SECONDS = 300     # "found within 5 minutes"
WALK_SECONDS = 900      # the walkthrough's bound, evading included
FROZEN_AFTER = 10.0     # caught this long with no kill counts as frozen


def run(binary, scene, seed, mode, dt, work, content=None):
    """One headless run; returns what its event log says."""
    folder = os.path.join(work, f"{scene.replace(' ', '')}_{mode}_{seed}")
    os.makedirs(folder, exist_ok=True)
    events = os.path.join(folder, "events.jsonl")
    args = [binary, "--headless", "--data-dir", folder, "--scene", scene, "--seed", str(seed),
            "--dt", str(dt), "--events", events, "--report", os.path.join(folder, "report.json")]
    if content:
        args += ["--content", content]
    if mode == "stand":
        args += ["--seconds", str(STAND_SECONDS)]
    else:
        args += ["--autoplay", "--seconds", str(WALK_SECONDS)]
        if mode == "noevade":
            args.append("--no-evasion")
    proc = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    caught = killed = finished = None
    end = 0.0
    try:
        with open(events, encoding="utf-8") as f:
            for line in f:
                e = json.loads(line)
                end = max(end, e.get("t", 0.0))
                if e["kind"] == "caught" and caught is None:
                    caught = e["t"]
                elif e["kind"] == "killed" and killed is None:
                    killed = e["t"]
                elif e["kind"] == "chapter" and finished is None:
                    finished = e["t"]
    except OSError:
        pass
    try:
        with open(os.path.join(folder, "report.json"), encoding="utf-8") as f:
            end = max(end, json.load(f).get("time", end))
    except (OSError, ValueError):
        pass
    frozen = caught is not None and killed is None and end - caught > FROZEN_AFTER
    return {"scene": scene, "seed": seed, "mode": mode, "status": proc.returncode,
            "caught": caught, "killed": killed, "finished": finished, "frozen": frozen,
            "end": end, "stderr": proc.stderr[-400:]}


def table(results, seeds):
    rows = []
    for scene in sorted({r["scene"] for r in results}):
        pick = lambda mode: [r for r in results if r["scene"] == scene and r["mode"] == mode]
        ev, no, st = pick("evade"), pick("noevade"), pick("stand")
        lived = [r["killed"] if r["killed"] is not None else STAND_SECONDS for r in st]
        found = sum(1 for r in st if r["caught"] is not None)
        rows.append([
            CHAPTER_NAMES.get(scene, scene),
            f"{sum(1 for r in ev if r['finished'] is not None)}/{len(ev)}",
            f"{sum(1 for r in ev if r['killed'] is not None)}/{len(ev)}",
            f"{sum(1 for r in no if r['finished'] is not None)}/{len(no)}",
            f"{sum(1 for r in no if r['killed'] is not None)}/{len(no)}",
            f"{sum(1 for t in lived if t >= 60)}/{len(st)}",
            f"{found}/{len(st)}",
            f"{min(lived):.0f}" if lived else "-",
            f"{statistics.median(lived):.0f}" if lived else "-",
            str(sum(1 for r in results if r["scene"] == scene and r["frozen"])),
        ])
    head = ["chapter", "evade: finish", "evade: dead", "no evasion: finish", "no evasion: dead",
            "still: alive at 60 s", "still: found in 5 min", "still: min s", "still: median s",
            "frozen"]
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(head)]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    print(f"Threat fairness over {seeds} seeds (headless, threats active)")
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=DEFAULT_BIN, help="the nightwail executable")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4, help="runs at once")
    ap.add_argument("--dt", type=float, default=0.02, help="fixed frame time of the runs")
    ap.add_argument("--chapters", nargs="+", default=["test 2", "test 3"])
    ap.add_argument("--modes", nargs="+", default=["evade", "noevade", "stand"])
    ap.add_argument("--details", action="store_true", help="one line per run as well")
    ap.add_argument("--content", help="play this content folder (a trial layout) instead of the installed one")
    a = ap.parse_args()
    if not os.access(a.bin, os.X_OK):
        sys.exit(f"no executable at {a.bin}: build the release preset first")
    seeds = range(a.first_seed, a.first_seed + a.seeds)
    with tempfile.TemporaryDirectory(prefix="nw_fairness_") as work:
        jobs = [(a.bin, s, seed, m, a.dt, work, a.content) for s in a.chapters for m in a.modes for seed in seeds]
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            results = list(pool.map(lambda j: run(*j), jobs))
    if a.details:
        for r in results:
            print(f"{r['scene']} {r['mode']:8} seed {r['seed']:3}: caught {r['caught']} "
                  f"killed {r['killed']} finished {r['finished']} end {r['end']:.0f}"
                  + (" FROZEN" if r["frozen"] else "") + (f" exit {r['status']}" if r["status"] else ""))
    table(results, a.seeds)


if __name__ == "__main__":
    main()
