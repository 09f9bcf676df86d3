#!/usr/bin/env bash
# Runs every fuzz target in turn for SECONDS each (default 60), built with clang, libFuzzer, ASan and UBSan
# in build-fuzz/. Inputs that add coverage go to build-fuzz/corpus/<target>/ (not committed); an input that
# fails is saved as fuzz/corpus/<target>/crash-* so that, once mended, it is committed and replayed by the
# tests for good. Prints the executions of each target; exits 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
./scripts/setup.sh --fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTAVRIN_FUZZ=ON -DTAVRIN_GUI=OFF -DTAVRIN_BUILD_TESTS=OFF >/dev/null
targets=$(sed -n '/^set(TAVRIN_FUZZ_TARGETS/,/^)/p' fuzz/CMakeLists.txt | sed -n 's/^  \([a-z_]*\).*/\1/p')
cmake --build build-fuzz -j2 --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for t in $targets; do
  work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  log="build-fuzz/fuzz_$t.log"
  echo "fuzz: $t for ${seconds}s"
  if ./build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="fuzz/corpus/$t/" -print_final_stats=1 "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    result=clean
  else
    result="FAILED (see $log and fuzz/corpus/$t/crash-*)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz: $t: ${runs:-?} executions, $result"
done
exit $failed
