#!/usr/bin/env bash
# Prints how many cores this process can really use: the CPUs it may run on
# (nproc honours an affinity mask such as taskset's), or fewer when its
# control group caps its CPU time, as a container given two cores' worth of
# a larger host is.
set -euo pipefail

cores=$(nproc)

# The cap of the process's own group, else of the root the container sees.
cap_of() {
  local quota period
  if [[ -r $1/cpu.max ]]; then
    read -r quota period < "$1/cpu.max"
  elif [[ -r $1/cpu.cfs_quota_us && -r $1/cpu.cfs_period_us ]]; then
    quota=$(<"$1/cpu.cfs_quota_us") period=$(<"$1/cpu.cfs_period_us")
  else
    return 1
  fi
  [[ $quota =~ ^[0-9]+$ && $period =~ ^[1-9][0-9]*$ ]] || return 1
  echo $(( (quota + period - 1) / period ))
}

# Version 2 names one group ("0::/path"); version 1 names the cpu controller's.
v2=$(sed -n 's/^0:://p' /proc/self/cgroup 2>/dev/null || true)
v1=$(sed -n 's/^[0-9]*:[a-z,]*\bcpu\b[a-z,]*://p' /proc/self/cgroup 2>/dev/null || true)
for dir in "/sys/fs/cgroup${v2%/}" /sys/fs/cgroup "/sys/fs/cgroup/cpu${v1%/}" /sys/fs/cgroup/cpu; do
  if cap=$(cap_of "$dir"); then
    (( cap >= 1 && cap < cores )) && cores=$cap
    break
  fi
done
echo "$cores"
