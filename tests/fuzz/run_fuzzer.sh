#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS: runs one libFuzzer target
# for a bounded time on a fresh copy of its seeds. libFuzzer exits non-zero
# on a crash, a sanitizer report, a leak, a time-out or running out of memory;
# so does this script, keeping the crashing input in WORK_DIR/artifacts.
set -euo pipefail
fuzzer=$1
seeds=$2
work=$3
seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$seeds"/* "$work/corpus/"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" 2>"$work/log" || {
  status=$?
  tail -n 60 "$work/log" >&2
  echo "$(basename "$fuzzer"): failed (exit $status); input kept in $work/artifacts" >&2
  exit 1
}
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log" || true
echo "$(basename "$fuzzer"): no crash, leak or time-out in $seconds s"
