#!/bin/sh
# The demo, run by `make demo` after the build: the demo drawing's network calculated to
# stability by the engine (built in code: reading drawings into the engine is not written
# yet), then the stand-in host dumping, drawing and saving the demo drawing itself.
#   tools/demo.sh <build-dir>
set -u

fail() {
    echo "demo: $*" >&2
    exit 1
}

[ $# -eq 1 ] || { echo "usage: tools/demo.sh <build-dir>" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd) || fail "cannot find the project folder"
case $1 in
    /*) build=$1 ;;
    *) build=$root/$1 ;;
esac
calc=$build/examples/quorin-calc-demo
vhost=$build/host/vhost
out=$root/out

[ -x "$calc" ] || fail "$calc is missing (build first: make build)"
[ -x "$vhost" ] || fail "$vhost is missing (build first: make build)"
mkdir -p "$out" || fail "cannot make $out"
# No output of an earlier run may pass for this one's.
(cd "$out" && rm -f demo-calc.txt demo-results.txt demo-host.txt \
    quorin-demo-out.svg quorin-demo-out.json) || fail "cannot clear the old outputs in $out"

echo "== 1. The engine: the demo network calculated to stability"
"$calc" --results "$out/demo-results.txt" >"$out/demo-calc.txt" ||
    fail "quorin-calc-demo failed (exit $?); its output so far is in out/demo-calc.txt"
cat "$out/demo-calc.txt"

echo
echo "== 2. The stand-in host: the demo drawing dumped, drawn and saved"
(cd "$out" && "$vhost" --no-registry --script "$root/examples/quorin-demo-host.vhs" \
    "$root/examples/quorin-demo.json") >"$out/demo-host.txt" ||
    fail "vhost failed (exit $?); its output so far is in out/demo-host.txt"
# The network's shapes and their glue, out of the whole dump.
dump=$out/demo-host.txt
grep -E '^page |^  shape (Bridge|Hub|EndStation|Seg)' "$dump"
echo "  ... (the page objects and every cell: $(wc -l <"$dump") lines in out/demo-host.txt)"
sed -n '/^connects /,/^selection /p' "$dump" | grep -v '^selection '
grep -E '^(rendered|saved) ' "$dump"
for f in quorin-demo-out.svg quorin-demo-out.json; do
    [ -s "$out/$f" ] || fail "vhost did not write out/$f"
done

echo
echo "== Outputs"
echo "   out/demo-calc.txt         the calculation above"
echo "   out/demo-results.txt      its results text (header, BPDU trace, all lines)"
echo "   out/demo-host.txt         the host's page dump"
echo "   out/quorin-demo-out.svg   the page drawn by the host"
echo "   out/quorin-demo-out.json  the drawing as the host saved it"
echo "Not yet in the demo: the add-on that reads a drawing into the engine and plays it back"
echo "on the page (examples/quorin-demo.vhs is its script, for when it exists)."
