#!/usr/bin/env bash
# Configures and builds the native code in one line of output: how many
# units there are to compile, then only what the compiler or the linker has
# to say (our own warnings and errors). VERBOSE=1 shows every step.
#   build-native.sh BUILD_DIR JOBS [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")/app/native"
build="$1" jobs="$2"
shift 2
targets=("$@")

# Ninja compiles the libraries side by side; a folder configured with
# another generator is started afresh.
if [[ -f "$build/CMakeCache.txt" ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIM_WEBDRIVER=OFF > /dev/null
fi
# This is the folder `make run` starts: the executable built here can never
# be automated, whatever a hand configure switched on (automation gets a
# folder of its own).
if ! grep -qx 'PLIM_WEBDRIVER:BOOL=OFF' "$build/CMakeCache.txt"; then
  echo "Switching WebDriver automation off in $build"
  cmake -S "$source_dir" -B "$build" -DPLIM_WEBDRIVER=OFF > /dev/null
fi

# The source folders are globbed again on every build, so a new file joins
# without a manual re-configure: that check (ninja's "Re-checking globbed
# directories") takes a second or two and re-runs CMake only when a folder
# changed. It runs first, on its own, so the count below can be read from a
# dry run of a copy of the build file without the step that regenerates it
# (a dry run cannot know whether the check would have found a change, and
# stops there). The build settings are read again first too, in the same
# ninja run (which brings its build file up to date before anything else),
# and the copy takes their file as it now is, so a setting that did not
# change counts nothing to compile.
quiet_log="$(mktemp)"
trap 'rm -f "$quiet_log" "$build/.plim-count.ninja"' EXIT
if ! ninja -C "$build" build.ninja plim_build_settings > "$quiet_log" 2>&1; then
  cat "$quiet_log" >&2
  exit 1
fi
# (Each of the settings step's outputs becomes a phony of its own: one whose
# file exists is then up to date, not dirtied by the step's stamp, which never
# exists.)
awk '
  /^build build\.ninja: RERUN_CMAKE/ { regenerate = 1 }
  regenerate { if ($0 == "") regenerate = 0; next }
  /^build .*CMakeFiles\/plim_build_settings.*: CUSTOM_COMMAND/ {
    outputs = $0
    sub(/^build /, "", outputs); sub(/: CUSTOM_COMMAND.*/, "", outputs); gsub(/ \| /, " ", outputs)
    n = split(outputs, each, " ")
    for (i = 1; i <= n; i++) print "build " each[i] ": phony"
    settings = 1; next
  }
  settings && /^  / { next }
  { settings = 0; print }
' "$build/build.ninja" > "$build/.plim-count.ninja"
# The embedded front ends are re-read on every build and rewritten only when
# they changed, which a dry run cannot tell: they are left out of the count.
units=$(ninja -C "$build" -f .plim-count.ninja -n "${targets[@]}" 2>/dev/null |
  grep '^\[[0-9]*/[0-9]*\] Building' | grep -vc 'generated/plim_assets_' || true)
if ((units == 0)); then
  echo "Native code up to date"
else
  echo "Building the native code ($units unit$( ((units == 1)) || echo s) to compile)"
fi
if [[ -n "${VERBOSE:-}" ]]; then
  ninja -C "$build" -j"$jobs" "${targets[@]}"
  exit
fi
# Ninja's own progress lines go; what the tools print stays, and a failure
# shows ninja's summary of what failed.
set +e
ninja -C "$build" -j"$jobs" --quiet "${targets[@]}" 2>&1 | grep -v -e '^ninja: Entering directory' -e '^\[[0-9]*/[0-9]*\] Re-'
status=${PIPESTATUS[0]}
exit "$status"
