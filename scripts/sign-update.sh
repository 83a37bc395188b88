#!/usr/bin/env bash
# Signs an update package for the release feed with minisign, and prints the
# `signature` text of the feed's linux-x86_64 entry (the signature file in
# Base64). The trusted comment names the product, the target and the exact
# version, and the updater installs the package only when all three match
# what the feed offers: a feed cannot pass off an older signed build.
#
#   scripts/sign-update.sh <secret-key-file> <package> <version>
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: $0 <secret-key-file> <package> <version>" >&2; exit 2; }
key=$1 package=$2 version=${3#v}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?$ ]] || { echo "not a version: $3" >&2; exit 2; }
minisign -S -s "$key" -m "$package" -x "$package.minisig" \
  -t "product:tolvaran-plim target:linux-x86_64 version:$version" >&2
base64 -w0 "$package.minisig"
echo
