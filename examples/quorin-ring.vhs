# Your own network (docs/drawing-format.md): four bridges in a ring, two of them also on a
# hub with two end stations. Calculated to stability, shown at the end, with the Port Probe
# glued to bridge 4's port on the hub.
#   vhost --no-registry --addon <build>/bin/libQuorin.so --script examples/quorin-ring.vhs \
#         examples/quorin-ring.json
echo "== Calculate to stability, show the end"
click CmdCalc_StabTime
click CmdPlay_FwdToEnd
msgboxes
dump shape StepNumb
dump shape InterestingTimeStab
echo "== Each bridge's number, root and path cost"
dump shape Bridge.1/RootId_PathCost
dump shape Bridge.2/RootId_PathCost
dump shape Bridge.3/RootId_PathCost
dump shape Bridge.4/RootId_PathCost
echo "== The heads at the port ends (BeginArrow at the begin end, EndArrow at the end)"
dump shape Seg.8
dump shape Seg.9
dump shape Seg.10
dump shape Seg.11
dump shape Seg.12
dump shape Seg.13
echo "== The Port Probe on bridge 4's port 8"
drag-end QuenbyPortProbe begin to Bridge.4/IBridge 8
dump shape ProbeOutput
render quorin-ring.svg
