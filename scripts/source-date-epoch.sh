#!/usr/bin/env sh
# The time a build stamps into what it makes, as seconds since 1970: the
# SOURCE_DATE_EPOCH it is given, else the last commit's time, else (outside a
# git checkout) 1767225600, 2026-01-01 00:00:00 UTC.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
elif epoch=$(git -C "$(dirname "$0")/.." log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
    echo "$epoch"
else
    echo 1767225600
fi
