#!/usr/bin/env sh
# The time a build stamps into what it makes, as seconds since 1970: the
# SOURCE_DATE_EPOCH it is given, else the last commit's time. Only a tree
# outside any git checkout (a source archive) gets the fixed 1767225600,
# 2026-01-01 00:00:00 UTC: inside a checkout, a time git cannot give stops the
# build with git's own message, since any other time would give other bytes for
# the same commit and the published checksums would no longer match a rebuild.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    exit 0
fi
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -e "$root/.git" ]; then
    echo 1767225600
    exit 0
fi
# Reading one commit's time runs no hook and no configuration of the checkout,
# so a checkout owned by another user (a bind-mounted tree) is read all the same.
if ! epoch=$(git -c safe.directory="$root" -C "$root" log -1 --format=%ct) || [ -z "$epoch" ]; then
    echo "source-date-epoch: git could not give the last commit's time in $root (see above)." \
        "Mend the checkout, or set SOURCE_DATE_EPOCH to the commit's time." >&2
    exit 1
fi
echo "$epoch"
