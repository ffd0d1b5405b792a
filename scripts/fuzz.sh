#!/usr/bin/env bash
# Fuzzes the readers of every file the game takes from outside: scene and prefab files,
# the settings file, input scripts and walkthrough routes. The libFuzzer targets are built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer in the sanitize preset
# (a no-op after scripts/test.sh sanitize); each is seeded
# from content/ and tests/fuzz/seeds/, runs them side by side for a bounded number of
# executions and prints a table. The grown corpus stays in build/sanitize/fuzz and is thrown
# away on the next run; only the seeds are kept in the tree.
#   scripts/fuzz.sh             100,000 executions per target (CI)
#   scripts/fuzz.sh 10000000    a long run by hand
# Exits 1 when a target crashed, hung, hit a sanitizer report or fell short of its runs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-100000}"
limit="${FUZZ_SECONDS:-900}"  # a bound on each target's time, whatever the runs
jobs="$(nproc 2>/dev/null || echo 2)"
targets=(scene settings input_script route)

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs" --target "${targets[@]/#/fuzz_}"

bin=build/sanitize/tests/fuzz
work=build/sanitize/fuzz
rm -rf "$work"
for t in "${targets[@]}"; do mkdir -p "$work/$t/corpus" "$work/$t/found"; done
cp content/prefabs/*.json content/scenes/dev/*.json tests/fuzz/seeds/scene/* "$work/scene/corpus/"
cp tests/fuzz/seeds/settings/* "$work/settings/corpus/"
cp tests/fuzz/seeds/input_script/* "$work/input_script/corpus/"
cp content/autoplay/*.json tests/fuzz/seeds/route/* "$work/route/corpus/"

# Entropic scheduling is off: with the whole engine instrumented its bookkeeping took a
# quarter of every run.
declare -A maxlen=([scene]=4096 [settings]=1024 [input_script]=1024 [route]=4096)
for t in "${targets[@]}"; do
  (
    start=$SECONDS
    status=0
    "$bin/fuzz_$t" -runs="$runs" -max_total_time="$limit" -max_len="${maxlen[$t]}" \
      -timeout=10 -rss_limit_mb=3072 -print_final_stats=1 -detect_leaks=0 -entropic=0 \
      -artifact_prefix="$work/$t/found/" "$work/$t/corpus" >"$work/$t/log" 2>&1 || status=$?
    echo "$status $((SECONDS - start))" >"$work/$t/result"
  ) &
done
wait

failed=0
printf '%-14s %12s %8s %8s  %s\n' target executions crashes seconds result
for t in "${targets[@]}"; do
  read -r status secs <"$work/$t/result"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log" | tail -1)
  found=$(find "$work/$t/found" -type f | wc -l)
  result=ok
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    result="FAILED (see $work/$t/log)"
    failed=1
  elif [ "${execs:-0}" -lt "$runs" ]; then
    result="SHORT of $runs runs"
    failed=1
  fi
  printf '%-14s %12s %8s %8s  %s\n' "$t" "${execs:-0}" "$found" "$secs" "$result"
done
exit "$failed"
