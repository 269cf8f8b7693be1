#!/usr/bin/env bash
# The whole test run, as CI runs it:
#   1. g++ under AddressSanitizer and UBSan into build-test: every test (unit-test programs in a
#      shuffled order, fuzz targets for a bounded number of runs, one smoke pass of each benchmark);
#   2. clang with libFuzzer into build-fuzz: every fuzz target for VEXA_FUZZ_SECONDS;
#   3. clang under ThreadSanitizer into build-tsan: the test programs that run threads of ours.
# Both clang builds run at the lowest priority beside step 1, the TSan build on beside the fuzz
# targets; the TSan tests beside the fuzz targets.
# Prints the time of each stage and one closing line of all tests passed and failed.
# VEXA_JOBS=N sets the build and test parallelism (default: the processors this may use);
# VEXA_FUZZ_SECONDS=N sets each libFuzzer target's run (default 15, less on few processors);
# VEXA_CLANG_OPT=0|1 the clang builds' optimisation (default 1, 0 on few processors);
# VEXA_TEST_SEED=N (default 1) or VEXA_TEST_SEED=random sets the shuffled order; the run prints it.
# VEXA_UNITY=OFF compiles file by file (default ON: unity batches, the libraries' too; the clang
# builds share one precompiled header of the standard library, the g++ test programs one of
# GoogleTest).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=${VEXA_JOBS:-$(nproc)}
# One fixed order by default, so a red run is never an accident of the draw; "random" draws one.
seed=${VEXA_TEST_SEED:-1}
[ "$seed" != random ] || seed=$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))
log=$(mktemp -d /tmp/vexa-test.XXXXXX)
unity=${VEXA_UNITY:-ON}

# A clone anywhere shares the compiler cache of every other: paths below the tree hash as relative.
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=true
# Compiles that use a precompiled header are cached too (the header itself is part of the hash).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Mesa's software rasteriser starts a thread for each processor of the machine, not of the set
# this run may use: as many as the run has, so that a run on a few processors of a large
# machine draws its flights as a machine of that size would.
export LP_NUM_THREADS=${LP_NUM_THREADS:-$jobs}

stages=()
passed=0
failed=0
stage_start=0
stage_cpu=0
# CPU seconds of every finished child so far: on a shared machine the wall time says little.
# `times` must run in this shell itself: in a command substitution it would see only the
# subshell's own (empty) children.
cpu_seconds_of() {
  tail -1 "$1" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { split($i, a, /[ms]/); n += a[1] * 60 + a[2] } printf "%d", n }'
}
cpu_seconds() { cpu_seconds_of "$log/times"; }
# name, start time, CPU seconds at the start, CPU seconds at the end
stage_line() { printf '%-38s %5d s wall %6d s CPU\n' "$1" $(( $(date +%s) - $2 )) $(( $4 - $3 )); }
begin() { stage_start=$(date +%s); times >"$log/times"; stage_cpu=$(cpu_seconds); echo "== $1"; }
end() {
  times >"$log/times"
  stages+=("$(stage_line "$1" "$stage_start" "$stage_cpu" "$(cpu_seconds)")")
}
clang_pid=
tsan_pid=
alone_pid=
kill_tree() { local p; for p in $(pgrep -P "$1" || true); do kill_tree "$p"; done; kill "$1" 2>/dev/null || true; }
# Adds a finished ctest run's counts (its log, its exit status) to the closing line.
count_ctest() {
  local out=$1 rc=$2 line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -1 || true)
  if [ -n "$line" ]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
  elif [ "$rc" -eq 0 ]; then
    rc=1
  fi
  [ "$rc" -eq 0 ] || [ "$failed" -gt 0 ] || failed=$((failed + 1))
  return "$rc"
}
# ctest with its output kept, so the counts of every run add up into the closing line.
# ctest_prefix: a command ctest runs under (e.g. nice), empty by default.
ctest_prefix=()
run_ctest() {
  local out=$log/ctest-$#-$RANDOM.log rc=0
  "${ctest_prefix[@]}" ctest "$@" 2>&1 | tee "$out" || rc=$?
  count_ctest "$out" "$rc"
}
summary() {
  local rc=$?
  for p in $clang_pid $tsan_pid $alone_pid; do kill_tree "$p"; wait "$p" 2>/dev/null || true; done
  echo
  echo "== stage times ($jobs jobs; gtest shuffle seed $seed)"
  for s in "${stages[@]}"; do echo "$s"; done
  echo "(* in the background at the lowest priority, beside the g++ build, its tests and the fuzz targets;"
  echo " ** beside the fuzz targets and one another; the TSan tests in a network of their own)"
  rm -rf "$log"
  [ "$rc" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  echo "tests: $passed passed, $failed failed"
  exit "$rc"
}
trap summary EXIT

# Two regressions a compiler does not see, caught before anything is built: a game event posted
# by its bare number (SimUnit/GameEvent.h names every one; recordings and peers carry the numbers,
# so a wrong one is silent), and a system header that platform/ stands in for.
begin "source checks"
source_faults=$(grep -rnE '\b(postGameEvent|postGameEventCallback|postCockpitEvent)\(\s*[0-9]' src || true)
source_faults+=$(grep -rnE '^\s*#\s*include\s*<strings\.h>' src || true)
if [ -n "$source_faults" ]; then
  echo "$source_faults"
  echo "game events by bare number or <strings.h> under src/: use GameEvent:: names and platform/crt.h"
  exit 1
fi
# Each folder includes only its own floor and the floors below (cmake/layers.txt). While the old
# upward includes are undone, cmake/layers-known.txt lists those left: a new one fails, and so
# does a listed one that is gone, so the list only shrinks.
python3 scripts/layers.py --known cmake/layers-known.txt --quiet
end "source checks"

begin "packages"
scripts/deps.sh
end "packages"

# The clang builds run beside the g++ build and its tests, at the lowest priority: the g++ build
# waits on its links and generators, and many tests are bound to the clock (flights, network
# sessions) and leave processors idle; niced, the clang builds take only what is left. Their output
# goes to a log, shown when they are done.
# The fuzz targets are many (near 90): on fewer than five processors each gets 3 s a processor,
# not 15, so their run stays near five minutes on two; every target still runs.
fuzz_seconds=${VEXA_FUZZ_SECONDS:-$(( jobs < 5 ? 3 * jobs : 15 ))}
# There, too, the clang builds compile at -O0 (a third less of their processor time, and such a
# run is bound by processor time from start to end): their fuzz targets try fewer inputs in their
# seconds and the TSan tests run slower, with the same checks. VEXA_CLANG_OPT=N sets it.
clang_opt=${VEXA_CLANG_OPT:-$(( jobs < 5 ? 0 : 1 ))}
clang_builds() {
  local t0 c0
  # libFuzzer: only the fuzz targets and what they link.
  t0=$(date +%s); times >"$log/times-bg"; c0=$(cpu_seconds_of "$log/times-bg")
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON -DVEXA_LIBFUZZER=ON -DVEXA_BENCH=OFF -DVEXA_UNITY="$unity" \
        -DVEXA_FUZZ_SECONDS="$fuzz_seconds" -DVEXA_SANITIZE_OPT="$clang_opt" \
        -DVEXA_UNITY_LIBRARIES="$unity" -DVEXA_PCH="$unity" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz
  times >"$log/times-bg"
  stage_line "build clang libFuzzer (build-fuzz)*" "$t0" "$c0" "$(cpu_seconds_of "$log/times-bg")" >>"$log/stages-bg"
  # The fuzz targets may start: the TSan build goes on beside them, ahead of them (they run at
  # nice 19), since the TSan tests wait for it. Lowering the niceness takes root, as in CI;
  # elsewhere it stays at 19 and shares alike.
  touch "$log/fuzz-built"
  renice -n 10 -p "$BASHPID" >/dev/null 2>&1 || true
  # ThreadSanitizer: the test programs that run threads of ours.
  t0=$(date +%s); c0=$(cpu_seconds_of "$log/times-bg")
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_TSAN=ON -DVEXA_SANITIZE_OPT="$clang_opt" -DVEXA_BENCH=OFF -DVEXA_UNITY="$unity" \
        -DVEXA_UNITY_LIBRARIES="$unity" -DVEXA_PCH="$unity" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-tsan -j "$jobs" --target threaded_tests
  times >"$log/times-bg"
  stage_line "build clang TSan (build-tsan)*" "$t0" "$c0" "$(cpu_seconds_of "$log/times-bg")" >>"$log/stages-bg"
}
# Their exit status lands in clang-rc, for the TSan tests that wait on it.
( trap 'echo $? >"$log/clang-rc"' EXIT; renice -n 19 -p "$BASHPID" >/dev/null; clang_builds ) \
  </dev/null >"$log/clang-builds.log" 2>&1 &
clang_pid=$!
echo "== clang builds started beside the g++ build and its tests (log shown when they end)"

begin "build g++ ASan/UBSan (build-test)"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON -DVEXA_UNITY="$unity" \
      -DVEXA_UNITY_LIBRARIES="$unity" -DVEXA_PCH="$unity" >/dev/null
cmake --build build-test -j "$jobs"
end "build g++ ASan/UBSan (build-test)"

begin "tests under ASan/UBSan"
# The leak checker reads each thread's dynamic TLS through its hook on __tls_get_addr, which on
# this glibc takes a block's header from memory that is not one: its scan began at a bogus address
# and crashed whole test programs after their tests had passed ("Tracer caught signal 11"). Our
# code is linked statically, so its TLS is static TLS and is scanned all the same.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each unit-test program runs its tests in an order of this seed, so order dependencies show.
echo "gtest shuffle seed: $seed (VEXA_TEST_SEED=$seed scripts/test.sh replays it)"
# A test that fails is run once more (its first output stays in the log); one that fails twice
# fails the run. The flights under an X server keep the wall clock beside everything else, and
# under load a frame or the leak checker's stop of the threads has failed them once.
# Most of this stage's time is flights under an X server, whose length is set by the clock: on
# fewer than five processors twice as many tests as processors run at once, so the flights draw
# fewer frames each and the unit tests run in the time that frees (a sixth less on two).
test_jobs=$(( jobs < 5 ? 2 * jobs : jobs ))
# The tests that run alone (RUN_SERIAL) wait, in ctest, for every other test to end and hold the
# machine while they run, yet most of their time is network waits and the clock: run at the end
# of the others, they left the processors three-quarters idle for some eight minutes on two.
# They run after the others instead, beside the fuzz targets, which yield to them.
alone=$(ctest --test-dir build-test --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
print("|".join(t["name"] for t in tests
               if any(p.get("name") == "RUN_SERIAL" and p.get("value") for p in t.get("properties", []))))')
not_alone=()
[ -z "$alone" ] || not_alone=(-E "^($alone)\$")
GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed run_ctest --test-dir build-test --output-on-failure -j "$test_jobs" \
  --repeat until-pass:2 "${not_alone[@]}"
end "tests under ASan/UBSan"

# A network of their own, where the run may make one (as root): what runs in it can host on the
# game's port beside what hosts on the machine's. Not in a user namespace of its own: that maps
# root alone, and the tests that hand a file to another user (chown) failed there.
own_net=()
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1 &&
  unshare -n true 2>/dev/null; then
  own_net=(unshare -n sh -c 'ip link set lo up && exec "$@"' sh)
fi
# Then the tests that run alone, one after the other in three lines beside each other: the
# refuelling joins (label refuel), and the other flights of the program under an X server
# (label e2e), each in a network of their own; the others, then the soak, where sixteen sanitized
# nodes fly together for a minute while one is killed, one turns hostile and floods the host, and
# packets are lost (every check of the soak must hold). In one line the flights were the run's
# longest path, the refuelling two thirds of it. Without a network of their own the three lines
# are one. Their output is shown when they are done.
# alone_line <name> <log name> [ctest label selection] [command prefix...]
alone_line() {
  local name=$1 out=$2 select=$3 t0 c0
  shift 3
  [ -n "$alone" ] || return 0
  t0=$(date +%s); times >"$log/times-$out"; c0=$(cpu_seconds_of "$log/times-$out")
  # A red line must still show its log and its time: under set -e a failing ctest here ended the
  # line before either, and the run said only that something had failed.
  local rc=0
  GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed "$@" ctest --test-dir build-test --output-on-failure -j "$test_jobs" \
    --repeat until-pass:2 -R "^($alone)\$" $select >"$log/$out-ctest.log" 2>&1 || rc=$?
  echo "$rc" >"$log/$out-ctest-rc"
  cat "$log/$out-ctest.log"
  times >"$log/times-$out"
  stage_line "$name" "$t0" "$c0" "$(cpu_seconds_of "$log/times-$out")" >>"$log/stages-$out"
}
soak() {
  local t0 c0 rc=0
  t0=$(date +%s); times >"$log/times-soak"; c0=$(cpu_seconds_of "$log/times-soak")
  timeout 1200 scripts/soak.sh 1 --asan || rc=$?
  echo "$rc" >"$log/soak-rc"
  times >"$log/times-soak"
  stage_line "soak, one minute (sanitized nodes)**" "$t0" "$c0" "$(cpu_seconds_of "$log/times-soak")" >>"$log/stages-alone"
}
alone_lines=()
if [ ${#own_net[@]} -gt 0 ]; then
  ( alone_line "tests that run alone: refuelling**" alone-refuel "-L refuel" "${own_net[@]}" ) </dev/null >"$log/alone-refuel.log" 2>&1 &
  alone_lines+=($!)
  ( alone_line "tests that run alone: flights**" alone-flights "-L e2e -LE refuel" "${own_net[@]}" ) </dev/null >"$log/alone-flights.log" 2>&1 &
  alone_lines+=($!)
  ( alone_line "tests that run alone: the others**" alone "-LE e2e"; soak ) </dev/null >"$log/alone.log" 2>&1 &
  alone_lines+=($!)
else
  ( alone_line "tests that run alone**" alone ""; soak ) </dev/null >"$log/alone.log" 2>&1 &
  alone_lines+=($!)
fi
alone_pid="${alone_lines[*]}"

# Only the libFuzzer build holds up what follows; the TSan build, last, goes on beside the fuzz
# targets, and the TSan tests wait for it.
begin "waiting for the libFuzzer build"
while [ ! -e "$log/fuzz-built" ] && [ ! -e "$log/clang-rc" ]; do sleep 2; done
end "waiting for the libFuzzer build"
clang_rc=0
clang_done() {
  wait "$clang_pid" || clang_rc=$?
  clang_pid=
  echo "== clang builds (run in the background)"
  cat "$log/clang-builds.log"
  [ ! -s "$log/stages-bg" ] || while IFS= read -r l; do stages+=("$l"); done <"$log/stages-bg"
  if [ "$clang_rc" -ne 0 ]; then
    echo "the clang builds failed (rc $clang_rc)"
    failed=$((failed + 1))
    exit "$clang_rc"
  fi
}
[ -e "$log/fuzz-built" ] || clang_done

# Data races: the programs that run threads of ours, under clang's ThreadSanitizer, each bounded
# in time. They need little processor time (most of theirs is real-time playback and network
# waits), so they run beside the fuzz targets, which yield to them: a movie's decoding thread runs
# at the lowest priority of the program's own, and fuzz targets beside it at full priority starved
# it into dropping frames. Their output is shown when both are done.
# Some of them host on the game's port, as the tests that run alone and the soak do: in a network
# of their own they run beside those, else after them. They yield to those too, and the fuzz
# targets to them.
(
  renice -n 5 -p "$BASHPID" >/dev/null 2>&1 || true
  while [ ! -e "$log/clang-rc" ]; do sleep 2; done
  [ "$(cat "$log/clang-rc")" = 0 ] || exit 1
  if [ ${#own_net[@]} -eq 0 ]; then
    for p in $alone_pid; do while kill -0 "$p" 2>/dev/null; do sleep 2; done; done
  fi
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tests/tsan.supp" \
    GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed \
    "${own_net[@]}" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads --timeout 600
) </dev/null >"$log/tsan.log" 2>&1 &
tsan_pid=$!

# The fuzz targets for real: clang with libFuzzer, each target run for VEXA_FUZZ_SECONDS on a
# copy of its seeds.
begin "fuzz targets under libFuzzer"
fuzz_rc=0
ctest_prefix=(nice -n 19)
run_ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz || fuzz_rc=$?
ctest_prefix=()
end "fuzz targets under libFuzzer"

[ -z "$clang_pid" ] || clang_done
alone_rc=0
for p in $alone_pid; do wait "$p" || alone_rc=$?; done
alone_pid=
echo "== tests that run alone, and the soak (run beside the fuzz targets)"
for out in alone-refuel alone-flights alone; do
  [ -e "$log/$out.log" ] || continue
  cat "$log/$out.log"
  [ ! -s "$log/stages-$out" ] || while IFS= read -r l; do stages+=("$l"); done <"$log/stages-$out"
  [ ! -e "$log/$out-ctest.log" ] || count_ctest "$log/$out-ctest.log" "$(cat "$log/$out-ctest-rc" 2>/dev/null || echo 1)" ||
    alone_rc=$?
done
soak_rc=$(cat "$log/soak-rc" 2>/dev/null || echo 1)
if [ "$soak_rc" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); [ "$alone_rc" -ne 0 ] || alone_rc=$soak_rc; fi
tsan_rc=0
wait "$tsan_pid" || tsan_rc=$?
tsan_pid=
echo "== threaded tests under TSan (run beside the fuzz targets)"
cat "$log/tsan.log"
tsan_wall=$(grep -oE 'Total Test time \(real\) = +[0-9]+' "$log/tsan.log" | grep -oE '[0-9]+$' || echo "?")
stages+=("$(printf '%-38s %5s s wall' "threaded tests under TSan**" "$tsan_wall")")
count_ctest "$log/tsan.log" "$tsan_rc" || tsan_rc=$?
[ "$fuzz_rc" -eq 0 ] || exit "$fuzz_rc"
[ "$alone_rc" -eq 0 ] || exit "$alone_rc"
exit "$tsan_rc"
