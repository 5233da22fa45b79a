#!/bin/sh
# file_lists.sh INSTALL REMOVE LONGEST ENTRY...: writes three script fragments for the setup,
# from ENTRYs that are either SUBFOLDER=FOLDER (every file of FOLDER goes into SUBFOLDER of the
# installation, "." for its top) or a relative path (a file the setup's script installs itself):
#   INSTALL  the SetOutPath and File lines that install every file of each FOLDER
#   REMOVE   the Delete lines that remove exactly those files again, then RMDir of each
#            SUBFOLDER (which goes only when it is empty), so the uninstaller removes what the
#            setup put there, whatever the names
#   LONGEST  !define DMX_LONGEST_PATH with the longest relative path of all, for the check that
#            every file's path stays within what Windows takes
set -eu
install="$1"
remove="$2"
longest_file="$3"
shift 3
: >"$install"
: >"$remove"
rmdirs=""
longest=""

Consider() {
  if [ "${#1}" -gt "${#longest}" ]; then longest="$1"; fi
}

for entry in "$@"; do
  case "$entry" in
    *=*) ;;
    *)
      Consider "$entry"
      continue
      ;;
  esac
  sub="${entry%%=*}"
  folder="${entry#*=}"
  if [ "$sub" = . ]; then target='$INSTDIR'; prefix=''; else target="\$INSTDIR\\$sub"; prefix="$sub\\"; fi
  printf 'SetOutPath "%s"\n' "$target" >>"$install"
  found=""
  for path in "$folder"/*; do
    [ -f "$path" ] || continue
    name=$(basename "$path")
    case "$name" in
      *'"'* | *'$'* | *'`'* | *'\'*)
        echo "file_lists.sh: unusual character in a file name: $name" >&2
        exit 1
        ;;
    esac
    printf 'File "%s"\n' "$path" >>"$install"
    printf 'Delete "%s\\%s"\n' "$target" "$name" >>"$remove"
    Consider "$prefix$name"
    found=1
  done
  if [ -z "$found" ]; then
    echo "file_lists.sh: no files in $folder" >&2
    exit 1
  fi
  [ "$sub" = . ] || rmdirs="${rmdirs}RMDir \"$target\"
"
done
printf '%s' "$rmdirs" >>"$remove"
printf '!define DMX_LONGEST_PATH "%s"\n' "$longest" >"$longest_file"
