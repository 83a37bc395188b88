#!/usr/bin/env bash
# Start-up and bridge benchmark of the desktop shell, under one Xvfb server
# (or the display given) and one session bus of its own:
# time from process start to the page's first frame and to the bridge's
# first answer, and the mean round trip over 1,000 calls, for the
# application (its test build, which shows a benchmark page from its
# embedded assets) next to a bare WebKitGTK window showing a static page.
# Then the first screen of the real front end, from the benchmark executable
# (the shipped front end and demo store, with the test hooks;
# scripts/bench/startup-probe.js): from process start to the frame that
# paints the signed-in frame's rail, and to the frame that paints the board's
# carded lanes beside it (the demo opens signed in on the board), then a
# scripted sign-out to the frame that paints the sign-in heading, and a
# scripted sign-in to the frame that paints the rail again. Beside it, the
# static copy of that first screen: its DOM and styles without any script,
# saved from the running demo build at the start of this run and shown by
# the same executable with the same mark.
# Every measure runs in one loop, alternating, so drift hits them alike.
# Targets: bench page within 1.2x and the real first screen within 1.3x of
# the bare window's first frame; round trip under 1 ms.
# Everything started here ends with it: the display, the bus and whatever
# the bus started (the accessibility bus), so the next application started
# on the same display meets no bus that points into a deleted home.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${NATIVE_BUILD:-$root/build/native}"
app="$build/tests/tolvaran-plim-test"
real="$build/tolvaran-plim-bench"
bare="$build/plim-bare-webview"
runs="${RUNS:-5}"
cmake --build "$build" --target tolvaran-plim-bench plim-bare-webview -j"${JOBS:-3}" > /dev/null
for exe in "$app" "$real" "$bare"; do
  [[ -x "$exe" ]] || { echo "missing $exe: build with 'make native' (tests on)"; exit 1; }
done

work="$(mktemp -d)"
display=""
bus_pid=""
# A process and everything below it, children first, by process id.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}
cleanup() {
  if [[ -n "$bus_pid" ]]; then
    local pids
    pids="$(descendants "$bus_pid") $bus_pid"
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
  fi
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  source "$root/scripts/lib/virtual-display.sh"
  start_virtual_display || { echo "Could not start a virtual display (Xvfb)." >&2; exit 1; }
  export DISPLAY="$display"
fi
# A session bus of the benchmark's own: without one, the toolkit launches a
# bus bound to the display whose files live in the run's throwaway home.
bus_info="$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)"
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus_info")"
bus_pid="$(sed -n 2p <<<"$bus_info")"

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

# One run of the real front end: prints "rail_ms first_screen_ms sign_out_to_sign_in_ms sign_in_to_frame_ms".
measure_first_screen() {
  local home="$work/home-$RANDOM"
  mkdir -p "$home"
  local start out line
  start=$(date +%s%3N)
  out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        PLIM_TEST_PROBE="$root/scripts/bench/startup-probe.js" PLIM_TEST_TIMEOUT_MS=60000 "$real" 2>&1) || true
  line=$(grep -o 'PLIM-BENCH {.*}' <<<"$out" | head -1 | sed 's/^PLIM-BENCH //')
  [[ -n "$line" ]] || { echo "no measure from the real first screen: $out" >&2; return 1; }
  node -e 'const m = JSON.parse(process.argv[1]); const s = Number(process.argv[2]);
           console.log((m.frame - s).toFixed(1), (m.firstScreen - s).toFixed(1), (m.signInScreen - m.signOut).toFixed(1), (m.signedIn - m.signInScreen).toFixed(1));' \
       "$line" "$start"
}

# Saves the static copy of the real first screen from a run of the demo build.
save_static_copy() {
  local home="$work/home-save"
  mkdir -p "$home"
  { echo 'window.__PLIM_PROBE_MODE__ = "save";'; cat "$root/scripts/bench/startup-probe.js"; } > "$work/save-probe.js"
  local out
  out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" PLIM_TEST_SAVE_PAGE="$work/static-copy.html" \
        PLIM_TEST_PROBE="$work/save-probe.js" PLIM_TEST_TIMEOUT_MS=60000 "$real" 2>&1) || true
  [[ -s "$work/static-copy.html" ]] || { echo "the static copy was not saved: $out" >&2; return 1; }
}

# One run of the static copy in the benchmark executable: prints "first_screen_ms".
measure_static_copy() {
  local home="$work/home-$RANDOM"
  mkdir -p "$home"
  local start out line
  start=$(date +%s%3N)
  out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" PLIM_TEST_EXTRA_PAGE="$work/static-copy.html" \
        PLIM_TEST_START=/static-copy.html PLIM_TEST_PROBE="$root/scripts/bench/startup-probe.js" PLIM_TEST_TIMEOUT_MS=60000 "$real" 2>&1) || true
  line=$(grep -o 'PLIM-BENCH {.*}' <<<"$out" | head -1 | sed 's/^PLIM-BENCH //')
  [[ -n "$line" ]] || { echo "no measure from the static copy: $out" >&2; return 1; }
  node -e 'const m = JSON.parse(process.argv[1]); console.log((m.firstScreen - Number(process.argv[2])).toFixed(1));' "$line" "$start"
}

summarise() {  # median of each column over the runs
  node -e 'const rows = require("fs").readFileSync(0, "utf8").trim().split("\n").map(l => l.split(" ").map(Number));
           const med = (i) => { const v = rows.map(r => r[i]).sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
           console.log(rows[0].map((_, i) => med(i)).join(" "));'
}

save_static_copy
app_rows="" bare_rows="" real_rows="" static_rows=""
for _ in $(seq "$runs"); do
  bare_rows+="$(measure "$bare")"$'\n'
  static_rows+="$(measure_static_copy)"$'\n'
  real_rows+="$(measure_first_screen)"$'\n'
  app_rows+="$(measure "$app")"$'\n'
done
read -r af aa ar <<<"$(summarise <<<"${app_rows%$'\n'}")"
read -r bf ba br <<<"$(summarise <<<"${bare_rows%$'\n'}")"
read -r rr rf ro ri <<<"$(summarise <<<"${real_rows%$'\n'}")"
read -r sf <<<"$(summarise <<<"${static_rows%$'\n'}")"

printf '%-30s %14s %16s %18s\n' "median of $runs runs" "first frame ms" "first answer ms" "round trip ms"
printf '%-30s %14s %16s %18s\n' "Tolvaran Plim (test build)" "$af" "$aa" "$ar"
printf '%-30s %14s %16s %18s\n' "bare WebKitGTK window" "$bf" "$ba" "$br"
node -e 'const [af, aa, ar, bf, ba] = process.argv.slice(1).map(Number);
  const ratio = (a, b) => (a / b).toFixed(2);
  console.log(`start-up ratio: first frame ${ratio(af, bf)}x, first answer ${ratio(aa, ba)}x (target <= 1.2x)`);
  console.log(`round trip: ${ar.toFixed(3)} ms (target < 1 ms) ${ar < 1 ? "met" : "NOT met"}`);' \
  "$af" "$aa" "$ar" "$bf" "$ba"
printf '%-30s %14s %16s %18s\n' "first screen (demo)" "rail ms" "first screen ms" "x bare window"
node -e 'const [bf, sf, rr, rf] = process.argv.slice(1).map(Number);
  const row = (name, rail, screen) => console.log(name.padEnd(30), rail.padStart(14), screen.toFixed(1).padStart(16), `${(screen / bf).toFixed(2)}x`.padStart(18));
  row("bare WebKitGTK window", "", bf);
  row("static copy, no script", "", sf);
  row("Tolvaran Plim (shipped UI)", rr.toFixed(1), rf);
  const r = rf / bf;
  console.log(`static copy: ${(sf / bf).toFixed(2)}x the bare window; real rail: ${(rr / bf).toFixed(2)}x`);
  console.log(`real first screen: ${r.toFixed(2)}x the bare window (target <= 1.3x) ${r <= 1.3 ? "met" : "NOT met"}`);' \
  "$bf" "$sf" "$rr" "$rf"
printf '%-30s %14s %16s\n' "scripted round" "sign-out to form" "sign-in to frame"
printf '%-30s %14s %16s\n' "Tolvaran Plim (shipped UI)" "$ro" "$ri"
