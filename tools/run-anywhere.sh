#!/usr/bin/env bash
# Runs the engine's and the road library's tests where their paths and names
# change length: at process ids of one to four digits (each in a fresh PID
# namespace, after that many trivial processes, the tests a child, not an
# exec) and under temporary folders of every length from 10 to 150 bytes.
# A test whose outcome depends on where it runs fails here.
#   tools/run-anywhere.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
velmo="$build/velmo/velmo_tests"
road="$build/road/road_tests"
paths=(--gtest_brief=1 '--gtest_filter=ProjectPaths.*:*Path*:*path*')
log=$(mktemp)
trap 'rm -rf /tmp/cva "$log"' EXIT

# Runs "$@" quietly, as the child of a fresh PID namespace in which n-1
# processes ran first.
at_pid() {
  local n=$1; shift
  local as=()
  [ "$(id -u)" -eq 0 ] || as=(--user --map-root-user)
  unshare "${as[@]}" --pid --fork --mount-proc bash -c \
    'n=$1; shift; for ((i = 1; i < n; ++i)); do /bin/true; done; "$@" & echo "pid $!"; wait $!' _ "$n" "$@" >"$log" 2>&1 ||
    { echo "at process id $(head -n 1 "$log"): $*"; cat "$log"; exit 1; }
}

# Runs "$@" quietly with TMPDIR set to $1.
in_tmpdir() {
  local dir=$1; shift
  TMPDIR=$dir "$@" >"$log" 2>&1 || { echo "TMPDIR of ${#dir} bytes ($dir): $*"; cat "$log"; exit 1; }
}

# A folder under /tmp whose path has exactly $1 bytes.
folder_of_length() {
  local path=/tmp/cva
  while ((${#path} + 11 < $1)); do path+=/ddddddddd; done
  path+=/$(printf 'e%.0s' $(seq $(($1 - ${#path} - 1))))
  mkdir -p "$path"
  echo "$path"
}

for n in 1 50 500 5000; do
  at_pid "$n" "$velmo" "${paths[@]}"
  at_pid "$n" "$road" --gtest_brief=1
done
for length in $(seq 10 150); do
  dir=$(folder_of_length "$length")
  [ ${#dir} -eq "$length" ] || { echo "a folder of $length bytes came out ${#dir}: $dir"; exit 1; }
  in_tmpdir "$dir" "$velmo" "${paths[@]}"
done
for length in 10 150; do
  dir=$(folder_of_length "$length")
  in_tmpdir "$dir" "$velmo" --gtest_brief=1
  in_tmpdir "$dir" "$road" --gtest_brief=1
done
echo "the engine's and road library's tests passed at process ids of 1 to 4 digits and under temporary folders of 10 to 150 bytes"
