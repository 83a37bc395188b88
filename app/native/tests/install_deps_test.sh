#!/usr/bin/env bash
# The package step (scripts/install-deps.sh) against stand-ins for dpkg-query,
# apt-get and npm on PATH: one query for the whole list, nothing run while the
# stamp holds, a held lock waited for with its holder named on the step's
# line, and the give-up sentence once the limit has passed. The script runs
# as a copy in a throwaway tree with a package list and a dpkg status file of
# its own, so neither the real dpkg nor apt is ever touched.
#   install_deps_test.sh INSTALL_DEPS_SCRIPT
set -uo pipefail
script="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/plim-install-deps-XXXXXX")"
trap 'rm -rf "$work"' EXIT
unset VERBOSE PLIM_APT_LOCK_WAIT_SECONDS PLIM_DPKG_STATUS

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tree="$work/tree" bin="$work/bin"
mkdir -p "$tree/scripts" "$tree/app/node_modules" "$bin"
cp "$script" "$tree/scripts/install-deps.sh"
list="$tree/scripts/debian-packages.txt"
printf '# what the build needs\nalpha\n\nbeta\ngamma\n' > "$list"
# The npm packages are as the lock file says: npm is not run.
echo '{}' > "$tree/app/package-lock.json"
cp "$tree/app/package-lock.json" "$tree/app/node_modules/.plim-lock-stamp"
stamp="$tree/build/debian-packages-checked"

# What the stand-ins share: the calls made, the installed packages (one a
# line), dpkg's status file, and how many more apt-get runs find the lock
# held (a number, or "always").
export CALLS="$work/calls" INSTALLED="$work/installed" STATUS="$work/dpkg-status" LOCK="$work/lock"
printf 'alpha\nbeta\ngamma\n' > "$INSTALLED"
touch "$STATUS"

cat > "$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT PACKAGE...: each package and whether it is installed.
shift 2
echo "dpkg-query $*" >> "$CALLS"
for pkg in "$@"; do
  if grep -qx "$pkg" "$INSTALLED"; then echo "$pkg installed"; else echo "$pkg not-installed"; fi
done
EOF
cat > "$bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >> "$CALLS"
held="$(cat "$LOCK" 2>/dev/null || echo 0)"
if [[ "$held" == always || "$held" -gt 0 ]]; then
  [[ "$held" == always ]] || echo $((held - 1)) > "$LOCK"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [[ "$1" == install ]]; then
  for arg in "${@:2}"; do [[ "$arg" == -* ]] || echo "$arg" >> "$INSTALLED"; done
  # dpkg rewrites its status file on every install.
  touch "$STATUS"
fi
EOF
cat > "$bin/npm" <<'EOF'
#!/usr/bin/env bash
echo "npm $*" >> "$CALLS"
exit 1
EOF
# Only for a run as another user than root: the stand-ins need no rights.
cat > "$bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
chmod +x "$bin"/*

# One run of the step with these extra settings: its calls, output and status.
run_step() {
  : > "$CALLS"
  env PATH="$bin:$PATH" PLIM_DPKG_STATUS="$STATUS" "$@" bash "$tree/scripts/install-deps.sh" > "$work/out" 2> "$work/err"
  code=$?
  calls="$(paste -sd ';' "$CALLS")"
  out="$(cat "$work/out")"
  err="$(cat "$work/err")"
}

APT_UPDATE="apt-get update -qq"
apt_install() { echo "apt-get install -y -qq --no-install-recommends $*"; }

# Runs in order, each from where the one before left the machine.
# name | what changes first | calls (";" between) | the step's output
cases=(
  "a first run queries the whole list once|-|dpkg-query alpha beta gamma|"
  "nothing is run while the stamp holds|-||"
  "a rewritten status file is queried again|touch -d '+1 minute' \"\$STATUS\"|dpkg-query alpha beta gamma|"
  "and the stamp holds once more|-||"
  "a package added to the list is queried with the rest and installed alone|echo delta >> \"$list\"|dpkg-query alpha beta gamma delta;$APT_UPDATE;$(apt_install delta)|Installing Debian packages: delta"
  "once installed, the longer list is queried again and holds|-|dpkg-query alpha beta gamma delta|"
  "nothing is run while that stamp holds|-||"
  "a held lock is waited for, its holder named on the step's line|echo epsilon >> \"$list\"; echo 1 > \"\$LOCK\"|dpkg-query alpha beta gamma delta epsilon;$APT_UPDATE;$APT_UPDATE;$(apt_install epsilon)|Installing Debian packages: epsilon (waiting for process 4242 (unattended-upgr), which holds the package lock)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name change want_calls want_out <<< "$row"
  [[ "$change" == "-" ]] || eval "$change"
  run_step
  ((code == 0)) || { fail "$name: the step failed ($code): $err"; continue; }
  [[ "$calls" == "$want_calls" ]] || fail "$name: called \"$calls\", not \"$want_calls\""
  [[ "$out" == "$want_out" ]] || fail "$name: said \"$out\", not \"$want_out\""
done
[[ -f "$stamp" ]] || fail "no stamp was left once every package was found installed"

# A lock held past the limit, shortened by its setting: tried until the limit
# is reached, then the sentence, and nothing installed. How many tries fit in
# the limit is the machine's speed, so only their order is the test's: the
# query, then updates alone.
echo zeta >> "$list"
echo always > "$LOCK"
run_step PLIM_APT_LOCK_WAIT_SECONDS=2
gave_up="Gave up waiting for Debian's package lock: process 4242 (unattended-upgr) still held it after 2 seconds. Run this again once it has finished."
((code != 0)) || fail "a lock held past the limit ended the step well"
[[ "$err" == *"$gave_up"* ]] || fail "a lock held past the limit said \"$err\""
[[ "$calls" =~ ^"dpkg-query alpha beta gamma delta epsilon zeta"(";$APT_UPDATE")+$ ]] || fail "a lock held past the limit called \"$calls\""

run_step PLIM_APT_LOCK_WAIT_SECONDS=soon
((code != 0)) && [[ "$err" == 'PLIM_APT_LOCK_WAIT_SECONDS must be a whole number of seconds, not "soon".' ]] ||
  fail "a limit that is no number of seconds was taken ($code): $err"

((failures == 0)) && echo "The package step queries once, waits for the lock and gives up with its sentence"
exit $((failures > 0))
