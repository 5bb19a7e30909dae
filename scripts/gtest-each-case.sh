#!/usr/bin/env bash
# Runs a GoogleTest program one test case a process, each case counted from
# its own exit status: for a runner under which a case that fails or skips
# ends its whole process (32-bit Wine under qemu-i386, scripts/wine32-qemu.sh,
# where GoogleTest's report of a failure or a skip raises a structured
# exception). A case that the process ended after GoogleTest printed its
# skip, and nothing failed, counts as skipped, with the reason printed. The
# cases named in LEAVE_OUT are not started, and REASON says why. A case
# still running after OV_CASE_SECONDS (default 300) is ended: the emulator
# at times hangs on the exception instead of ending the process, and the
# case is then counted by what it printed, as above. A case that failed
# runs once more, alone, after all the others: it counts by that run, and
# the first run's output is printed (RAN AGAIN).
#
# usage: scripts/gtest-each-case.sh LEAVE_OUT REASON COMMAND... PROGRAM.exe
#   LEAVE_OUT: a file of cases (Suite.Case, one a line; # starts a comment)
# OV_JOBS: cases run at once (default: the number of processors).
set -euo pipefail
leave_out=$1 reason=$2
shift 2
jobs=${OV_JOBS:-$(nproc)}
seconds=${OV_CASE_SECONDS:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A left_out=()
while read -r name _; do
  [ -n "$name" ] && left_out[$name]=1
done < <(sed 's/#.*//' "$leave_out")

# The listing: a suite line ("Suite."), then its cases indented.
cases=()
"$@" --gtest_list_tests >"$work/list" 2>&1 || { cat "$work/list"; exit 1; }
while IFS= read -r line; do
  line=${line%$'\r'}
  line=${line%%#*}
  if [[ $line =~ ^([^[:space:]]+\.)$ ]]; then
    suite=${BASH_REMATCH[1]}
  elif [[ $line =~ ^[[:space:]]+([^[:space:]]+) ]]; then
    cases+=("$suite${BASH_REMATCH[1]}")
  fi
done <"$work/list"

run_case() {
  local index=$1 name=$2 status=0
  shift 2
  timeout -k 10 "$seconds" "$@" --gtest_filter="$name" >"$work/$index.out" 2>&1 </dev/null || status=$?
  echo "$status" >"$work/$index.status"
}

running=0
for index in "${!cases[@]}"; do
  [ -n "${left_out[${cases[$index]}]:-}" ] && continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_case "$index" "${cases[$index]}" "$@" &
  running=$((running + 1))
done
wait

# What a case's run came to: passed, skipped or failed.
outcome() {
  local index=$1 status output
  status=$(cat "$work/$index.status")
  output=$(tr -d '\r' <"$work/$index.out")
  if [ "$status" = 0 ] && grep -q '^\[       OK \] ' <<<"$output"; then
    echo passed
  elif grep -q '^\[  SKIPPED \] \|: Skipped$' <<<"$output" && ! grep -q 'Failure$' <<<"$output"; then
    echo skipped
  else
    echo failed
  fi
}

passed=0 failed=0 skipped=0 not_started=0 again=0
for index in "${!cases[@]}"; do
  name=${cases[$index]}
  if [ -n "${left_out[$name]:-}" ]; then
    echo "LEFT OUT: $name: $reason"
    not_started=$((not_started + 1))
    continue
  fi
  result=$(outcome "$index")
  if [ "$result" = failed ]; then
    # A failed case runs once more, alone: the emulator at times ends or
    # hangs a sound case. It passes only if that run passes, and the first
    # run's output is shown either way.
    echo "RAN AGAIN, ALONE: $name (exit status $(cat "$work/$index.status")); its first run:"
    tr -d '\r' <"$work/$index.out"
    mv "$work/$index.out" "$work/$index.first"
    run_case "$index" "$name" "$@"
    result=$(outcome "$index")
    [ "$result" = failed ] || again=$((again + 1))
  fi
  case $result in
    passed) passed=$((passed + 1)) ;;
    skipped)
      # The message follows GoogleTest's "Skipped" line.
      echo "SKIPPED: $name: $(tr -d '\r' <"$work/$index.out" | sed -n '/: Skipped$/{n;p;q}')"
      skipped=$((skipped + 1))
      ;;
    *)
      tr -d '\r' <"$work/$index.out"
      echo "FAILED: $name (exit status $(cat "$work/$index.status"))"
      failed=$((failed + 1))
      ;;
  esac
done
echo "${#cases[@]} cases, one a process: $passed passed, $failed failed, $skipped skipped," \
  "$not_started left out; $again of them ended well only when run again alone"
[ "$failed" = 0 ]
