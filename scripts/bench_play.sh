#!/usr/bin/env bash
# The frame-budget figures as tables: both chapters' loads and simulated frames, the
# rendered frames of the menu, the loading overlays and steady play at 1280 x 720 and
# 1920 x 1080 on all cores and pinned to two, and, with a display (DISPLAY set), the game in
# a real window: processor use with vsync on and off, and resident memory.
#   scripts/bench_play.sh [RUNS]      (default 3; each cell is the best of the runs)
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

if [ -n "${DISPLAY:-}" ]; then
    echo
    echo "== a real window on $DISPLAY, 20 s of chapter one (processor use over seconds 2-18)"
    printf "%-26s %10s %10s %14s\n" "" "cores" "frames/s" "resident MB"
    for vsync in 1 0; do
        data=$(mktemp -d)
        echo "{\"vsync\": $vsync}" >"$data/settings.json"
        "$GAME" --scene "test 2" --seconds 20 --peaceful --data-dir "$data" \
            --report "$data/r.json" >/dev/null 2>&1 &
        pid=$!
        sleep 2
        t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
        sleep 16
        t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
        wait "$pid"
        frames=$(python3 -c "import json; print(json.load(open('$data/r.json'))['frames'])")
        python3 -c "print('%-26s %10.2f %10.0f %14.0f' % ('vsync $vsync', ($t1 - $t0) / 100 / 16, $frames / 20, $rss / 1024))"
        rm -rf "$data"
    done

    # Resident memory as a player has it: the menu past its intro, and each chapter, sampled
    # 18 s in; and a cold start: a fresh process over an empty data folder, from launch to
    # its exit after the first menu frame (so the figure includes the exit).
    echo
    echo "== a real window on $DISPLAY: resident memory 18 s in, and cold start (best of $RUNS)"
    printf "%-26s %14s\n" "" "resident MB"
    printf "0.5 key return down\n0.6 key return up\n" >"${TMPDIR:-/tmp}/nw_bench_intro.txt"
    for what in "menu:test 1" "chapter one:test 2" "chapter two:test 3"; do
        label=${what%%:*} scene=${what#*:} best=
        for _ in $(seq "$RUNS"); do
            data=$(mktemp -d)
            extra=()
            [ "$scene" = "test 1" ] && extra=(--input "${TMPDIR:-/tmp}/nw_bench_intro.txt")
            "$GAME" --scene "$scene" --seconds 20 --peaceful --data-dir "$data" "${extra[@]}" \
                >/dev/null 2>&1 &
            pid=$!
            sleep 18
            rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
            wait "$pid"
            rm -rf "$data"
            [ -z "$best" ] || [ "$rss" -lt "$best" ] && best=$rss
        done
        python3 -c "print('%-26s %14.0f' % ('$label', $best / 1024))"
    done
    rm -f "${TMPDIR:-/tmp}/nw_bench_intro.txt"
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
