#!/usr/bin/env bash
# Installs, builds and runs every test twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build; then builds the fuzz targets and runs each briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# The compiler cache sees paths relative to the checkout, so a clone in any folder reuses what an
# earlier build of the same sources left; a fresh clone's files are all new, hence the mtime
# sloppiness (and the precompiled headers need pch_defines).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
# No session bus for the tests: libdbus would autolaunch one, and its forked child can deadlock
# on a sanitizer's lock.
export DBUS_SESSION_BUS_ADDRESS=disabled:
# Every process the tests start inherits this mark: whatever carries it once its test program
# has ended was left running.
export LV_TEST_RUN="$runtime"
# One GStreamer plug-in registry for every test process, made once here: each test has a home of
# its own and would scan all plug-ins again at its start. On a busy host the scanner child then
# answers too late, and GStreamer loads the rest of the plug-ins into the test process itself
# (slow under the sanitizers, and their libraries' leaks end the test program).
export GST_REGISTRY="$runtime/gst-registry.bin"
gst-inspect-1.0 >/dev/null 2>&1 || echo "== no GStreamer registry made beforehand: each test scans its own"
left_over=()
check_left_running() {
  local line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    echo "LEFT RUNNING after $1: $line"
    left_over+=("$1: $line")
    kill -KILL "${line%% *}" 2>/dev/null || true
  done < <(python3 scripts/test_summary.py left "$LV_TEST_RUN" $$)
}
finish() {
  local rc=$? before=${#left_over[@]}
  check_left_running "the run"
  if [ ${#left_over[@]} -gt "$before" ] && [ $rc -eq 0 ]; then rc=1; fi
  rm -rf "$runtime"
  exit $rc
}
trap finish EXIT

# ctest's output and report of one stage go to files beside the console, so the stage can name
# the tests that passed only on their second run and the skipped ones, and what they left running.
run_tests() {
  local stage=$1 dir=$2 rc=0
  ctest --test-dir "$dir" -j "$jobs" --timeout 900 --repeat until-pass:2 \
    --test-output-size-passed 4194304 --output-junit "$runtime/$stage.xml" 2>&1 | tee "$runtime/$stage.log" || rc=$?
  echo "== $stage tests:"
  python3 scripts/test_summary.py stage "$runtime/$stage.log" "$runtime/$stage.xml" | tee -a "$runtime/summary.txt"
  check_left_running "the $stage tests"
  return $rc
}

# A build stops with "No space left on device" when the disk is full: the space free at each
# stage's start says whether that was the cause.
free_space() { echo "== free disk space before the $1: $(df -h --output=avail . | tail -1 | tr -d ' ')"; }

free_space "normal build"
echo "== normal build"
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/normal -j "$jobs"
# A test program that fails is run once more, so one intermittent fault of a busy host does not
# hide the rest of the run; both runs are in the log, and a second failure fails CI.
run_tests normal build/normal
# CI's disk holds one build at a time; a local run keeps them for the next build.
prune() { if [ "${LV_PRUNE_BUILDS:-0}" = 1 ]; then rm -rf "$1"; fi; }
prune build/normal

free_space "sanitizer build"
echo "== sanitizer build"
# GCC 12's runtime takes a dynamic TLS block of a dlopen'ed library (Mesa, GStreamer's plugins) for
# an old glibc's block now and then, and the leak checker's tracer crashes on the range it makes of
# it at exit ("Tracer caught signal 11"). Those blocks are plain heap blocks reachable from the
# thread's vector, so the leak check sees them without the interceptor.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLV_SANITIZE=ON -DLV_BENCH=OFF
cmake --build build/asan -j "$jobs"
run_tests sanitizer build/asan
prune build/asan

free_space "fuzz targets"
echo "== fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLV_FUZZ=ON -DLV_SANITIZE=ON -DLV_TESTS=OFF -DLV_BENCH=OFF
cmake --build build/fuzz -j "$jobs"
# New inputs go to a scratch folder; the checked-in seeds (fuzz/corpus/<target>/) stay as they are.
# Each target fuzzes on one core, so they run side by side; a failing target's output is shown.
run_fuzz() {
  local f=$1 corpus log seeds rc=0
  corpus=$(mktemp -d)
  log=$(mktemp)
  seeds="fuzz/corpus/$(basename "$f")"
  [ -d "$seeds" ] || seeds=
  if "$f" -max_total_time=10 -rss_limit_mb=2048 "$corpus" $seeds >"$log" 2>&1; then
    echo "$(basename "$f"): passed"
  else
    rc=1
    cat "$log"
    echo "$(basename "$f"): FAILED"
  fi
  rm -rf "$corpus" "$log"
  return $rc
}
export -f run_fuzz
printf '%s\n' build/fuzz/fuzz/*_fuzz | xargs -P "$(( (jobs + 1) / 2 ))" -n 1 bash -c 'run_fuzz "$1"' _
echo "== what the test stages reported"
cat "$runtime/summary.txt"
if [ ${#left_over[@]} -gt 0 ]; then
  echo "== FAILED: tests left these running:"
  printf '   %s\n' "${left_over[@]}"
  exit 1
fi
echo "== all tests passed"
