# The demo: the demo drawing calculated to stability by the add-on, then played to a few steps,
# each drawn as a picture; the port roles and the Activity List printed; the drawing saved.
#   vhost --no-registry --addon <build>/bin/libQuorin.so --script examples/quorin-demo.vhs \
#         examples/quorin-demo.json
# The pictures and the saved drawing go to the current directory.
echo "== Calculate to stability from the start"
click CmdCalc_StabTime
echo "== The first step"
click CmdPlay_GotoStart
dump shape StepNumb
render quorin-demo-step-first.svg
echo "== The first change of port roles"
click CmdPlay_FwdMajorStep
dump shape StepNumb
render quorin-demo-step-roles.svg
echo "== The end: the stable network"
click CmdPlay_FwdToEnd
dump shape StepNumb
dump shape Time
dump shape InterestingTimeStab
render quorin-demo-step-end.svg
echo "== The Activity List at the end"
dump shape ActivityList --mask
echo "== The bridges and segments at the end: identifiers, root and path cost, arrows, LAN looks"
dump shape Bridge.1/IdOfBridge
dump shape Bridge.1/RootId_PathCost
dump shape Bridge.2/IdOfBridge
dump shape Bridge.2/RootId_PathCost
dump shape Bridge.3/IdOfBridge
dump shape Bridge.3/RootId_PathCost
dump shape Seg.6 --mask
dump shape Seg.7 --mask
dump shape Seg.8 --mask
dump shape Seg.9 --mask
dump shape Seg.10 --mask
dump shape Seg.11 --mask
msgboxes
save quorin-demo-out.json
