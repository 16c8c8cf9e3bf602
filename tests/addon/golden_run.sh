#!/bin/sh
# One golden run of a host script: vhost with the add-on runs the script on the drawing in a
# scratch folder (scripts may save and render there), and its printed output must equal the
# golden file.
#   golden_run.sh VHOST ADDON SCRIPT DRAWING GOLDEN
set -u
[ $# -eq 5 ] || { echo "usage: golden_run.sh VHOST ADDON SCRIPT DRAWING GOLDEN" >&2; exit 2; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && "$1" --no-registry --addon "$2" --script "$3" "$4") >"$scratch/output.txt" 2>&1 ||
    { echo "vhost failed (exit $?):"; cat "$scratch/output.txt"; exit 1; }
diff -u "$5" "$scratch/output.txt"
