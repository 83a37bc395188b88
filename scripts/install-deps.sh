#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages
# (apt is touched only when one is absent) and the front end's npm packages
# from the committed lock file.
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

# ---- Debian packages ---------------------------------------------------------
list="$here/debian-packages.txt"
# PLIM_DPKG_STATUS stands in another status file, for the script's own test.
dpkg_status="${PLIM_DPKG_STATUS:-/var/lib/dpkg/status}"
# The list as it was when every package on it was last found installed. It
# holds while dpkg's status file, which every install and removal rewrites,
# is no newer than the stamp (which takes the status file's time from before
# that check).
stamp="$root/build/debian-packages-checked"

wanted=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] || wanted+=("$pkg")
done < "$list"

missing=()
if [[ -f "$stamp" && ! "$dpkg_status" -nt "$stamp" && "$(<"$stamp")" == "$(<"$list")" ]]; then
  : # all in place, as last time
else
  mkdir -p "$(dirname "$stamp")"
  next="$stamp.$$"
  cp "$list" "$next"
  touch -r "$dpkg_status" "$next" 2>/dev/null || touch -d @0 "$next"
  # One query for the whole list; a name dpkg has never heard of is simply
  # not in its answer.
  declare -A installed=()
  while read -r pkg state; do
    [[ "$state" == installed ]] && installed["$pkg"]=1
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)
  for pkg in "${wanted[@]}"; do
    [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
  done
  if ((${#missing[@]} == 0)); then mv "$next" "$stamp"; else rm -f "$next"; fi
fi

# The machine's Node.js ships npm; Debian's nodejs and npm only where none is there.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

# Another package manager (a fresh machine's daily update job, a second
# `make` started beside this one) may hold apt's locks. apt-get can wait for
# dpkg's own lock, but gives up at once on the package lists' lock (during an
# update) and the download cache's, so every apt-get here fails fast on a
# held lock and is tried again, the step's line saying what it waits for,
# until LOCK_WAIT_SECONDS have passed: five minutes, or
# PLIM_APT_LOCK_WAIT_SECONDS (whole seconds).
LOCK_WAIT_SECONDS="${PLIM_APT_LOCK_WAIT_SECONDS:-300}"
if [[ ! "$LOCK_WAIT_SECONDS" =~ ^[0-9]+$ ]]; then
  echo "PLIM_APT_LOCK_WAIT_SECONDS must be a whole number of seconds, not \"$LOCK_WAIT_SECONDS\"." >&2
  exit 1
fi

# "5 minutes", "1 minute", "90 seconds": how long the wait lasted, in words.
wait_in_words() {
  local seconds=$1 count unit
  if ((seconds > 0 && seconds % 60 == 0)); then count=$((seconds / 60)) unit=minute; else count=$seconds unit=second; fi
  ((count == 1)) || unit+=s
  echo "$count $unit"
}

# The holder apt names when it cannot get a lock ("process 123 (apt-get)").
lock_holder() {
  local line
  line="$(grep -m1 'Could not get lock' "$1")" || return 1
  if [[ "$line" =~ held\ by\ process\ ([0-9]+)\ \(([^\)]*)\) ]]; then
    echo "process ${BASH_REMATCH[1]} (${BASH_REMATCH[2]})"
  else
    echo "another package manager"
  fi
}

# Runs apt-get with these arguments (as root), waiting while a lock is held;
# its output is kept back unless it fails (or VERBOSE=1).
apt_waiting() {
  local log status holder left waiting="" deadline=$((SECONDS + LOCK_WAIT_SECONDS))
  local command=(env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@")
  [[ $(id -u) -eq 0 ]] || command=(sudo "${command[@]}")
  log="$(mktemp)"
  while :; do
    status=0
    if [[ -n "${VERBOSE:-}" ]]; then
      "${command[@]}" 2>&1 | tee "$log" || status=$?
    else
      "${command[@]}" > "$log" 2>&1 || status=$?
    fi
    ((status != 0)) && holder="$(lock_holder "$log")" || break
    if ((SECONDS >= deadline)); then
      echo
      echo "Gave up waiting for Debian's package lock: $holder still held it after $(wait_in_words "$LOCK_WAIT_SECONDS"). Run this again once it has finished." >&2
      rm -f "$log"
      return 1
    fi
    if [[ -z "$waiting" ]]; then
      printf ' (waiting for %s, which holds the package lock)' "$holder"
      waiting=1
    fi
    # Tried again every 3 s, the last time once the limit is reached.
    left=$((deadline - SECONDS))
    sleep $((left < 3 ? left : 3))
  done
  if ((status != 0)) && [[ -z "${VERBOSE:-}" ]]; then echo; cat "$log" >&2; fi
  rm -f "$log"
  return "$status"
}

if ((${#missing[@]})); then
  printf 'Installing Debian packages: %s' "${missing[*]}"
  [[ -z "${VERBOSE:-}" ]] || echo
  apt_waiting update -qq
  apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
  [[ -n "${VERBOSE:-}" ]] || echo
fi

# ---- npm packages ------------------------------------------------------------
# npm ci only when the installed tree does not match the lock file.
cd "$root/app"
npm_stamp=node_modules/.plim-lock-stamp
if [[ ! -f "$npm_stamp" ]] || ! cmp -s package-lock.json "$npm_stamp"; then
  echo "Installing npm packages"
  quietly npm ci --no-audit --no-fund --no-progress
  cp package-lock.json "$npm_stamp"
fi
