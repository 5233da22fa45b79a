#!/bin/sh
# doc_files.sh DOCS INSTALL REMOVE: writes two script fragments for the installer, INSTALL with
# a File line for every file in the folder DOCS, REMOVE with the Delete line for each, so the
# uninstaller removes exactly the documents the installer put there, whatever their names.
set -eu
docs="$1"
install="$2"
remove="$3"
: >"$install"
: >"$remove"
found=""
for path in "$docs"/*; do
  [ -f "$path" ] || continue
  name=$(basename "$path")
  case "$name" in
    *'"'* | *'$'* | *'`'* | *'\'*)
      echo "doc_files.sh: unusual character in document name: $name" >&2
      exit 1
      ;;
  esac
  printf 'File "%s"\n' "$path" >>"$install"
  printf 'Delete /REBOOTOK "$INSTDIR\\%s"\n' "$name" >>"$remove"
  found=1
done
if [ -z "$found" ]; then
  echo "doc_files.sh: no documents in $docs" >&2
  exit 1
fi
