#!/usr/bin/env bash
# The build settings reach the executable on every build, from the
# environment or the front end's .env files, and the folder `make run` builds
# is never automated. Checked in a throwaway configure of this source tree
# through scripts/build-native.sh, building only the settings' own object.
#   build_settings_test.sh SOURCE_DIR BUILD_NATIVE_SCRIPT
set -uo pipefail
source_dir="$1" build_native="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/plim-build-settings-XXXXXX")"
trap 'rm -rf "$work"' EXIT
build="$work/build" env_dir="$work/app"
mkdir -p "$env_dir"
unset BUILD_SUPABASE_URL TR_GITHUB_CLIENT_ID PLIM_UPDATER_PUBKEY PLIM_FX_URL VERBOSE

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Configured by hand with automation on, as a WebDriver recipe might.
if ! cmake -S "$source_dir" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DPLIM_WEBDRIVER=ON \
  "-DPLIM_ENV_DIR=$env_dir" > "$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  exit 1
fi
object="$(ninja -C "$build" -t targets all | grep -o '^[^:]*generated/build_settings\.cpp\.o' | head -1)"
[[ -n "$object" ]] || { echo "FAIL: no object for the build settings"; exit 1; }

# One build as `make run` makes it, with the given environment; its first line.
build_with() {
  env "$@" "$build_native" "$build" 2 "$object" > "$work/build.log" 2>&1
  local status=$?
  said="$(grep -v '^Switching WebDriver' "$work/build.log" | head -1)"
  return $status
}
carries() { grep -aqF -- "$1" "$build/$object"; }

build_with TR_GITHUB_CLIENT_ID=Iv1.first || { cat "$work/build.log"; exit 1; }
grep -qx 'PLIM_WEBDRIVER:BOOL=OFF' "$build/CMakeCache.txt" || fail "the make-run build left automation on"
grep -q '^Switching WebDriver automation off' "$work/build.log" || fail "the switch-off was not announced"
carries Iv1.first || fail "the first client id is not compiled in"
carries https://api.frankfurter.dev || fail "the exchange-rate default is not compiled in"

built_at="$(stat -c %.9Y "$build/$object")"
build_with TR_GITHUB_CLIENT_ID=Iv1.first
[[ "$said" == "Native code up to date" ]] || fail "an unchanged setting said: $said"
[[ "$(stat -c %.9Y "$build/$object")" == "$built_at" ]] || fail "an unchanged setting recompiled"

# name | environment | app/.env.local | compiled in | not compiled in (lists split at ",")
cases=(
  "changed in the environment|TR_GITHUB_CLIENT_ID=Iv1.second||Iv1.second|Iv1.first"
  "read from .env.local|-|TR_GITHUB_CLIENT_ID=Iv1.file\nexport BUILD_SUPABASE_URL=\"https://abcdefghijklmnopqrst.supabase.co\"\nPLIM_UPDATER_PUBKEY=RWQkey # the release key|Iv1.file,https://abcdefghijklmnopqrst.supabase.co,RWQkey|Iv1.second,# the release key"
  "the environment wins over the file|TR_GITHUB_CLIENT_ID=Iv1.env PLIM_FX_URL=http://127.0.0.1:9|(same)|Iv1.env,http://127.0.0.1:9,RWQkey|Iv1.file,https://api.frankfurter.dev"
  "an empty variable in the environment still wins|TR_GITHUB_CLIENT_ID=|(same)|RWQkey|Iv1.file,Iv1.env"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name environment file present absent <<< "$row"
  [[ "$file" == "(same)" ]] || printf '%b\n' "$file" > "$env_dir/.env.local"
  [[ "$environment" == "-" ]] && environment=""
  # shellcheck disable=SC2086
  if ! build_with $environment; then
    fail "$name: the build failed"; cat "$work/build.log"; continue
  fi
  IFS=',' read -ra wanted <<< "$present"
  IFS=',' read -ra unwanted <<< "$absent"
  for value in "${wanted[@]}"; do carries "$value" || fail "$name: \"$value\" is not compiled in"; done
  for value in "${unwanted[@]}"; do ! carries "$value" || fail "$name: \"$value\" is still compiled in"; done
done

# A value that would end the string it is compiled into stops the build.
if build_with 'TR_GITHUB_CLIENT_ID=Iv1"; int x = 1; //'; then
  fail "a quote in a setting was compiled"
elif ! grep -q 'TR_GITHUB_CLIENT_ID holds a quote' "$work/build.log"; then
  fail "a quote in a setting was refused without naming it"; cat "$work/build.log"
fi

((failures == 0)) && echo "Build settings follow every build"
exit $((failures > 0))
