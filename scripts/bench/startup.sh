#!/usr/bin/env bash
# Start-up and bridge benchmark of the desktop shell, under one Xvfb server:
# time from process start to the page's first frame and to the bridge's
# first answer, and the mean round trip over 1,000 calls, for the
# application (its test build, which shows a benchmark page from its
# embedded assets) next to a bare WebKitGTK window showing a static page.
# Target: start-up within 1.2x of the bare window; round trip under 1 ms.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${NATIVE_BUILD:-$root/build/native}"
app="$build/tests/tolvaran-plim-test"
bare="$build/plim-bare-webview"
runs="${RUNS:-5}"
for exe in "$app" "$bare"; do
  [[ -x "$exe" ]] || { echo "missing $exe: build with 'make native' (tests on)"; exit 1; }
done

work="$(mktemp -d)"
display=""
cleanup() {
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    display=":$n"
    break
  done
  export DISPLAY="$display"
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
fi

# One run: prints "frame_ms answer_ms roundtrip_ms".
measure() {
  local exe="$1" home="$work/home-$RANDOM"
  mkdir -p "$home"
  local start out line
  start=$(date +%s%3N)
  out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        PLIM_TEST_START=/bench.html PLIM_TEST_TIMEOUT_MS=60000 "$exe" 2>&1) || true
  line=$(grep -o 'PLIM-BENCH {.*}' <<<"$out" | head -1 | sed 's/^PLIM-BENCH //')
  [[ -n "$line" ]] || { echo "no measure from $exe: $out" >&2; return 1; }
  node -e 'const m = JSON.parse(process.argv[1]); const s = Number(process.argv[2]);
           console.log((m.firstFrame - s).toFixed(1), (m.firstAnswer - s).toFixed(1), m.meanRoundTripMs.toFixed(4));' \
       "$line" "$start"
}

summarise() {  # median of each column over the runs
  node -e 'const rows = require("fs").readFileSync(0, "utf8").trim().split("\n").map(l => l.split(" ").map(Number));
           const med = (i) => { const v = rows.map(r => r[i]).sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
           console.log(med(0), med(1), med(2));'
}

app_rows="" bare_rows=""
for _ in $(seq "$runs"); do
  # Alternate, so drift on a shared machine hits both alike.
  bare_rows+="$(measure "$bare")"$'\n'
  app_rows+="$(measure "$app")"$'\n'
done
read -r af aa ar <<<"$(summarise <<<"${app_rows%$'\n'}")"
read -r bf ba br <<<"$(summarise <<<"${bare_rows%$'\n'}")"

printf '%-28s %14s %16s %18s\n' "median of $runs runs" "first frame ms" "first answer ms" "round trip ms"
printf '%-28s %14s %16s %18s\n' "Tolvaran Plim (test build)" "$af" "$aa" "$ar"
printf '%-28s %14s %16s %18s\n' "bare WebKitGTK window" "$bf" "$ba" "$br"
node -e 'const [af, aa, ar, bf, ba] = process.argv.slice(1).map(Number);
  const ratio = (a, b) => (a / b).toFixed(2);
  console.log(`start-up ratio: first frame ${ratio(af, bf)}x, first answer ${ratio(aa, ba)}x (target <= 1.2x)`);
  console.log(`round trip: ${ar.toFixed(3)} ms (target < 1 ms) ${ar < 1 ? "met" : "NOT met"}`);' \
  "$af" "$aa" "$ar" "$bf" "$ba"
