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
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi

# The source folders are globbed again on every build, so a new file joins
# without a manual re-configure: that check (ninja's "Re-checking globbed
# directories") takes a second or two and re-runs CMake only when a folder
# changed. It runs first, on its own, so the count below can be read from a
# dry run of a copy of the build file without the step that regenerates it
# (a dry run cannot know whether the check would have found a change, and
# stops there).
quiet_log="$(mktemp)"
trap 'rm -f "$quiet_log" "$build/.plim-count.ninja"' EXIT
if ! ninja -C "$build" build.ninja > "$quiet_log" 2>&1; then
  cat "$quiet_log" >&2
  exit 1
fi
sed '/^build build\.ninja: RERUN_CMAKE/,/^$/d' "$build/build.ninja" > "$build/.plim-count.ninja"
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
