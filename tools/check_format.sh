#!/bin/sh
# Checks that every C++ source keeps the tree's .clang-format, with the
# formatter pinned to version 14 so that its output does not drift between
# machines. Prints the files that differ; exits 1 if any does.
set -eu
cd "$(dirname "$0")/.."
FORMAT=clang-format-14
if ! command -v "$FORMAT" >/dev/null 2>&1; then
    echo "check_format: $FORMAT is not installed (tools/setup-debian.sh installs it)" >&2
    exit 1
fi
bad=$(git ls-files -z '*.cpp' '*.h' |
    xargs -0 -n 64 -P "$(nproc)" "$FORMAT" --dry-run --Werror 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$bad" ]; then
    echo "check_format: these files differ from .clang-format (run $FORMAT -i on them):" >&2
    echo "$bad" >&2
    exit 1
fi
