#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer), generates their seeds and runs each target
# for SECONDS (60 by default), or only the TARGETs named. New inputs collect in
# build/fuzz/corpus/<target>, faults in build/fuzz/artifacts/<target>, the
# fuzzer's output in build/fuzz/logs/<target>.log. Exits non-zero when a
# target crashed, leaked, hung or ran out of memory.
#
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(audio_file eq_preset preferences time_text command_line cli_options)

bash scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2
out=build/fuzz
python3 fuzz/make_seeds.py "$out/seeds"

# Text inputs stay short; audio files up to 64 KiB keep each run fast.
max_len() { [ "$1" = audio_file ] && echo 65536 || echo 4096; }

# The targets write each input to a file: in memory, and gone afterwards
# even when a target dies on a fault.
scratch="$(mktemp -d /dev/shm/zv-fuzz.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
    mkdir -p "$out/corpus/$target" "$out/artifacts/$target" "$out/logs"
    log="$out/logs/$target.log"
    echo "fuzzing $target for ${seconds}s"
    status=0
    TMPDIR="$scratch" ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$out/bin/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -max_len="$(max_len "$target")" -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$target/" \
        "$out/corpus/$target" "$out/seeds/$target" >"$log" 2>&1 || status=$?
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|DONE +cov' "$log" \
        | sed "s/^/  $target: /" || true
    if [ "$status" -ne 0 ]; then
        echo "  $target: FAULT (exit $status), see $log and $out/artifacts/$target/"
        grep -E '^(SUMMARY|==[0-9]+==ERROR|fuzz property failed)' "$log" | head -5 | sed 's/^/    /' || true
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "faults in: ${failed[*]}"
    exit 1
fi
echo "no faults"
