#!/bin/sh
# The demo, run by `make demo` after the build: the stand-in host opens the demo drawing with
# the add-on library, which calculates it to stability and plays it to a few steps; each is
# drawn as a picture, the Activity List is printed and the drawing saved. A second run records
# an edit, replays it and plays a few steps continuously with the assistant.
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
vhost=$build/host/vhost
addon=$build/bin/libQuorin.so
out=$root/out
pictures="quorin-demo-step-first.svg quorin-demo-step-roles.svg quorin-demo-step-end.svg"

[ -x "$vhost" ] || fail "$vhost is missing (build first: make build)"
[ -f "$addon" ] || fail "$addon is missing (build first: make build)"
mkdir -p "$out" || fail "cannot make $out"
# No output of an earlier run may pass for this one's.
(cd "$out" && rm -f demo.txt demo-record.txt quorin-demo-out.json $pictures) ||
    fail "cannot clear the old outputs in $out"

(cd "$out" && "$vhost" --no-registry --addon "$addon" --script "$root/examples/quorin-demo.vhs" \
    "$root/examples/quorin-demo.json") >"$out/demo.txt" 2>&1 ||
    fail "vhost failed (exit $?); its output so far is in out/demo.txt"
cat "$out/demo.txt"
# Record mode and continuous play: the host registers in a folder of its own, where the
# assistant that the add-on starts finds it.
registry=$(mktemp -d) || fail "cannot make a registry folder"
trap 'rm -rf "$registry"' EXIT
(cd "$out" && VHOST_REGISTRY_DIR=$registry "$vhost" --registry-dir "$registry" --addon "$addon" \
    --script "$root/examples/quorin-record-demo.vhs" "$root/examples/quorin-demo.json") \
    >"$out/demo-record.txt" 2>&1 ||
    fail "vhost failed on the record demo (exit $?); its output so far is in out/demo-record.txt"
cat "$out/demo-record.txt"
for f in quorin-demo-out.json $pictures; do
    [ -s "$out/$f" ] || fail "vhost did not write out/$f"
done

echo
echo "== Outputs"
echo "   out/demo.txt                      what the host printed for the first demo"
echo "   out/demo-record.txt               what it printed for record mode and continuous play"
echo "   out/quorin-demo-step-first.svg    the first step (heads at the port ends: see docs/host-program.md)"
echo "   out/quorin-demo-step-roles.svg    the first change of port roles"
echo "   out/quorin-demo-step-end.svg      the stable network: the converged tree"
echo "   (stable: no port has changed its role, learning or forwarding for StabilitySecs, 30 s here)"
echo "   out/quorin-demo-out.json          the drawing as the host saved it"
