#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages
# (only when absent, so a second run is quick) and the front end's npm
# packages from the committed lock file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"

# Runs a command with its output kept back: shown whole when it fails, or
# always under VERBOSE=1.
quietly() {
  if [[ -n "${VERBOSE:-}" ]]; then "$@"; return; fi
  local log status=0
  log="$(mktemp)"
  "$@" > "$log" 2>&1 || status=$?
  ((status == 0)) || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < "$here/debian-packages.txt"

# The machine's Node.js ships npm; Debian's nodejs and npm only where none is there.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  quietly "${sudo_cmd[@]}" apt-get update -qq
  quietly env DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree does not match the lock file.
cd "$root/app"
stamp=node_modules/.plim-lock-stamp
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  echo "Installing npm packages"
  quietly npm ci --no-audit --no-fund --no-progress
  cp package-lock.json "$stamp"
fi
