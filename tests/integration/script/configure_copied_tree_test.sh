#!/usr/bin/env bash
# A checkout copied with its build folder: plain CMake refuses the folder made for the first
# checkout, script/configure (which the demo uses) makes it anew and says so.
set -euo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/first"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/first" -xf -
"$scratch/first/script/configure" default >"$scratch/first.out"
cp -a "$scratch/first" "$scratch/copy"

# The fault the script mends: CMake itself will not configure the copy.
if (cd "$scratch/copy" && cmake --preset default >/dev/null 2>&1); then
  echo "FAIL: cmake configured a build folder made for another source folder" >&2
  exit 1
fi

out="$("$scratch/copy/script/configure" default)"
expected="configure: build/default was made for $scratch/first, not $scratch/copy; making it anew"
if [ "$out" != "$expected" ]; then
  printf 'FAIL: script/configure said\n  %s\nnot\n  %s\n' "$out" "$expected" >&2
  exit 1
fi
made_for="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$scratch/copy/build/default/CMakeCache.txt")"
if [ "$made_for" != "$scratch/copy" ]; then
  echo "FAIL: the copy's build folder is for '$made_for'" >&2
  exit 1
fi
# Configured again in place, the folder is kept and nothing is said.
out="$("$scratch/copy/script/configure" default)"
if [ -n "$out" ] || [ -s "$scratch/first.out" ]; then
  echo "FAIL: script/configure said '$out$(cat "$scratch/first.out")' for a folder of its own" >&2
  exit 1
fi
echo "ok"
