#!/usr/bin/env bash
# The frame-budget figures as tables: both chapters' loads and simulated frames, the
# rendered frames of the menu, the loading overlays and steady play at 1280 x 720 and
# 1920 x 1080 on all cores and pinned to two, and, with a display (DISPLAY set), the game in
# a real window: processor use with vsync on and off, and resident memory.
#   scripts/bench_play.sh [RUNS]      (default 3; each cell is the best of the runs)
#   PIN_CORES=a,b                     the two cores of the pinned rows (default 0,1)
#   WINDOW_ONLY=1                     the window tables alone
# The machine may be shared: every figure is the minimum over the runs, and wall times move
# with the load; scripts print what they measured, never a verdict.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-3}
BENCH=build/release/bench/game/bench_play
GAME=build/release/app/nightwail
[ -x "$BENCH" ] && [ -x "$GAME" ] || { echo "build the release preset first" >&2; exit 1; }
PAIR=${PIN_CORES:-0,1}

# Runs a table RUNS times and prints it once with each number the smallest seen.
best_of() {
    local out
    out=$(for _ in $(seq "$RUNS"); do "$@"; echo "--"; done)
    python3 - "$out" <<'EOF'
import re, sys
runs = [r.strip("\n").split("\n") for r in sys.argv[1].split("--\n") if r.strip()]
num = re.compile(r"-?\d+(?:\.\d+)?")
for i, line in enumerate(runs[0]):
    rows = [r[i] if i < len(r) else "" for r in runs]
    first = num.search(line)
    if i < 2 or not first:  # the title, the column names
        print(line)
        continue
    label = line[: first.start()].rstrip()
    cells = [num.findall(r[len(label):]) for r in rows]
    if any(len(c) != len(cells[0]) for c in cells):
        print(line)
        continue
    best = iter([min(float(c[k]) for c in cells) for k in range(len(cells[0]))])
    # Each number of the first run's line replaced by the best, in the same width.
    def put(m):
        decimals = len(m.group(0).split(".")[1]) if "." in m.group(0) else 0
        return f"{next(best):.{decimals}f}".rjust(len(m.group(0)))
    print(label + num.sub(put, line[len(label):]))
EOF
}

if [ -z "${WINDOW_ONLY:-}" ]; then
    echo "== all cores"
    best_of "$BENCH"
    echo
    echo "== pinned to cores $PAIR"
    best_of taskset -c "$PAIR" "$BENCH"
    for size in 1280x720 1920x1080; do
        echo
        echo "== $size, all cores"
        best_of "$BENCH" --render "$size" --frames 240
        echo
        echo "== $size, pinned to cores $PAIR"
        best_of taskset -c "$PAIR" "$BENCH" --render "$size" --frames 240
    done
fi

if [ -n "${DISPLAY:-}" ]; then
    # The game in a real window for 20 s: the processor use of the whole process over
    # seconds 2-18 and of its drawing threads (the software rasteriser's) alone, the frames a
    # second over the run, and the resident memory 18 s in, as a player has it; each number
    # the smallest of RUNS runs. The menu is past its intro (a key at 0.5 s: "e", which leaves
    # no keyboard focus outlined, as for a touch player).
    intro="${TMPDIR:-/tmp}/nw_bench_intro.txt"
    printf "0.5 key e down\n0.6 key e up\n" >"$intro"
    # Processor ticks of the whole process, then of its rasteriser threads.
    cpu_ticks() {
        local draw=0 t ticks
        for t in /proc/"$1"/task/*; do
            [[ $(cat "$t/comm" 2>/dev/null) == llvmpipe* ]] || continue
            ticks=$(awk '{print $14 + $15}' "$t/stat" 2>/dev/null) && draw=$((draw + ticks))
        done
        echo "$(awk '{print $14 + $15}' "/proc/$1/stat") $draw"
    }
    window_row() {  # label scene vsync [cores to pin to]
        local label=$1 scene=$2 vsync=$3 pin=${4:-} runs=
        for _ in $(seq "$RUNS"); do
            local data pid t0 d0 t1 d1 rss frames run
            data=$(mktemp -d)
            echo "{\"vsync\": $vsync}" >"$data/settings.json"
            run=("$GAME" --scene "$scene" --seconds 20 --peaceful --data-dir "$data"
                --report "$data/r.json")
            [ "$scene" = "test 1" ] && run+=(--input "$intro")
            [ -n "$pin" ] && run=(taskset -c "$pin" "${run[@]}")
            "${run[@]}" >/dev/null 2>&1 &
            pid=$!
            sleep 2
            read -r t0 d0 < <(cpu_ticks "$pid")
            sleep 16
            read -r t1 d1 < <(cpu_ticks "$pid")
            rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
            wait "$pid"
            frames=$(python3 -c "import json; print(json.load(open('$data/r.json'))['frames'])")
            runs+="$((t1 - t0)) $((d1 - d0)) $frames $rss"$'\n'
            rm -rf "$data"
        done
        python3 - "$label" "$runs" <<'EOF2'
import sys
runs = [[int(x) for x in l.split()] for l in sys.argv[2].split("\n") if l.strip()]
cpu, draw, frames, rss = (min(r[k] for r in runs) for k in range(4))
row = (cpu / 1600, draw / 1600, frames / 20, rss / 1024)  # ticks of 10 ms over 16 s
print("%-32s %7.2f %8.2f %9.1f %12.0f" % (sys.argv[1], *row))
EOF2
    }
    echo
    echo "== a real window on $DISPLAY, 20 s (processor use over seconds 2-18, best of $RUNS)"
    printf "%-32s %7s %8s %9s %12s\n" "" "cores" "drawing" "frames/s" "resident MB"
    for what in "menu:test 1" "chapter one:test 2" "chapter two:test 3"; do
        label=${what%%:*} scene=${what#*:}
        window_row "$label, vsync 1" "$scene" 1
        window_row "$label, vsync 1, cores $PAIR" "$scene" 1 "$PAIR"
    done
    window_row "chapter one, vsync 0" "test 2" 0
    rm -f "$intro"

    # A cold start: a fresh process over an empty data folder, from launch to its exit after
    # the first menu frame (so the figure includes the exit).
    echo
    echo "== a real window on $DISPLAY: cold start"
    printf "%-26s %10s %10s\n" "cold start" "min ms" "median ms"
    for pin in "" "$PAIR"; do
        times=$(for _ in $(seq $((RUNS * 3))); do
            data=$(mktemp -d)
            t0=$(date +%s%N)
            if [ -n "$pin" ]; then taskset -c "$pin" "$GAME" --frames 1 --data-dir "$data"; else
                "$GAME" --frames 1 --data-dir "$data"; fi >/dev/null 2>&1
            echo $((($(date +%s%N) - t0) / 1000))
            rm -rf "$data"
        done)
        python3 - "${pin:-all cores}" $times <<'EOF2'
import statistics, sys
t = [int(x) / 1000 for x in sys.argv[2:]]
label = "to exit, " + ("pinned to " + sys.argv[1] if sys.argv[1] != "all cores" else "all cores")
print("%-26s %10.1f %10.1f" % (label, min(t), statistics.median(t)))
EOF2
    done
fi
