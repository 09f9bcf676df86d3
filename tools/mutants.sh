#!/usr/bin/env bash
# Plants small bugs (tools/mutants/*.patch) one at a time, builds the tests each one names, runs them and says
# whether a test caught the bug. The source tree is restored after each mutant, also when interrupted.
#
#   tools/mutants.sh                 every mutant
#   tools/mutants.sh 04 09a          the mutants whose file names start so
#   tools/mutants.sh --list          what each mutant does
#   -B DIR                           build folder (default build-mutants; configured here when missing)
#
# A patch starts with a line saying what it breaks and one "Test: TARGET [ARGUMENTS]" line per test program to
# run (built with cmake --build --target TARGET). A test that runs past the time limit (MUTANT_TIMEOUT, 300 s) or
# out of memory (MUTANT_MEMORY_KB of address space, 4 GB), as a mutant that loops does, counts as caught.
# Exit status: 0 when every mutant was caught, 1 when one survived or did not build.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build-mutants
limit=${MUTANT_TIMEOUT:-300}
memory=${MUTANT_MEMORY_KB:-4194304}
picked=()
while (($#)); do
  case $1 in
    -B) build=$2; shift 2 ;;
    --list)
      for p in tools/mutants/*.patch; do printf '%-32s %s\n' "$(basename "$p" .patch)" "$(head -n1 "$p")"; done
      exit 0 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) picked+=("$1"); shift ;;
  esac
done

patches=()
for p in tools/mutants/*.patch; do
  name=$(basename "$p" .patch)
  if ((${#picked[@]} == 0)); then patches+=("$p"); continue; fi
  for want in "${picked[@]}"; do [[ $name == "$want"* ]] && patches+=("$p") && break; done
done
((${#patches[@]})) || { echo "no mutant matches: ${picked[*]}" >&2; exit 2; }

if [[ ! -f $build/CMakeCache.txt ]]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_GUI=OFF -DTAVRIN_BUILD_TESTS=ON \
    >/dev/null || exit 2
fi

planted=""
restore() {
  if [[ -n $planted ]]; then git -C "$root" apply -R "$planted" || echo "could not take back $planted" >&2; fi
  planted=""
}
trap 'restore; exit 130' INT TERM
trap restore EXIT

log=$(mktemp -d)
results=()
status=0
all_targets=()
for p in "${patches[@]}"; do
  name=$(basename "$p" .patch)
  mapfile -t tests < <(sed -n 's/^Test: //p' "$p")
  targets=()
  for t in "${tests[@]}"; do targets+=("${t%% *}"); done
  all_targets+=("${targets[@]}")
  if ! git apply --check "$p" 2>"$log/$name.apply"; then
    results+=("$name|does not apply (the code it changes has moved: update the patch)")
    status=1
    continue
  fi
  git apply "$p" && planted=$p
  echo "== $name: $(head -n1 "$p")"
  if ! cmake --build "$build" --target "${targets[@]}" >"$log/$name.build" 2>&1; then
    restore
    results+=("$name|did not build (see $log/$name.build)")
    status=1
    continue
  fi
  caught=""
  for t in "${tests[@]}"; do
    read -r -a words <<<"$t"
    program=$(find "$build" -type f -name "${words[0]}" -perm -u+x | head -n1)
    out="$log/$name.${words[0]}.out"
    # A mutant that loops may also eat memory: the test gets a few gigabytes of address space at most.
    (ulimit -v "$memory" && exec timeout "$limit" "$program" "${words[@]:1}") >"$out" 2>&1 </dev/null
    rc=$?
    # The test that was running when the program stopped, for a loop or a crash.
    last=$(sed -n 's/^\[ RUN      \] //p' "$out" | tail -n1)
    if ((rc == 124)); then
      caught+=" ${last:-${words[0]}} (ran past ${limit} s);"
    elif ((rc != 0)); then
      failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$out" | grep '\.' | sort -u | tr '\n' ' ')
      why="exit status $rc"
      grep -q 'bad_alloc' "$out" && why="ran out of memory"
      caught+=" ${failed:-${last:-${words[0]}} ($why)};"
    fi
  done
  restore
  if [[ -n $caught ]]; then
    results+=("$name|caught by${caught%;}")
  else
    results+=("$name|SURVIVED")
    status=1
  fi
done
trap - EXIT INT TERM

# The build folder holds the real code again.
mapfile -t all_targets < <(printf '%s\n' "${all_targets[@]}" | sort -u)
cmake --build "$build" --target "${all_targets[@]}" >"$log/restore.build" 2>&1 ||
  echo "rebuilding the unchanged code failed: $log/restore.build" >&2

echo
for r in "${results[@]}"; do printf '%-30s %s\n' "${r%%|*}" "${r#*|}"; done
echo "(logs in $log)"
exit $status
