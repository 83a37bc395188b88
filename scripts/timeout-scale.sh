#!/usr/bin/env bash
# Prints the factor the tests' ceilings are scaled by (PLIM_TEST_TIMEOUT_SCALE)
# on stdout, and on stderr the line saying where it came from. A setting of
# PLIM_TEST_TIMEOUT_SCALE (a number above 0) is taken as it is; otherwise a
# short fixed piece of work is timed against its figure on a quiet core, and
# the factor is how many times longer it took, at least 1.
set -euo pipefail

# The piece of work: a loop of the shell's own arithmetic, which reads and
# writes nothing, so only the processor time this process gets decides it.
WORK_ROUNDS=200000
# Its time on one quiet core of the machine the ceilings were set on (the
# fastest of many readings there).
QUIET_MS=250

if [[ -n "${PLIM_TEST_TIMEOUT_SCALE:-}" ]]; then
  if ! awk -v s="$PLIM_TEST_TIMEOUT_SCALE" 'BEGIN { exit !(s ~ /^[0-9]*\.?[0-9]+$/ && s + 0 > 0) }'; then
    echo "PLIM_TEST_TIMEOUT_SCALE must be a number above 0, not \"$PLIM_TEST_TIMEOUT_SCALE\"." >&2
    exit 1
  fi
  echo "Test ceilings scaled by $PLIM_TEST_TIMEOUT_SCALE (PLIM_TEST_TIMEOUT_SCALE)" >&2
  echo "$PLIM_TEST_TIMEOUT_SCALE"
  exit 0
fi

# The slowest of three, as the load beside it comes and goes.
took_ms=0
for _ in 1 2 3; do
  start=$(date +%s%N)
  for ((i = 0; i < WORK_ROUNDS; i++)); do :; done
  ms=$((($(date +%s%N) - start) / 1000000))
  ((ms > took_ms)) && took_ms=$ms
done
# Rounded up to a tenth.
scale=$(awk -v t="$took_ms" -v q="$QUIET_MS" 'BEGIN { s = int(t * 10 / q + 0.999) / 10; printf "%.1f", s < 1 ? 1 : s }')
echo "Test ceilings scaled by $scale (a fixed piece of work took up to $took_ms ms, $QUIET_MS ms on a quiet core; PLIM_TEST_TIMEOUT_SCALE=N sets it)" >&2
echo "$scale"
