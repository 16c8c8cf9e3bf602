# Record mode and continuous play on the demo drawing: an edit recorded at a shown step, replayed
# by the next calculation, then a few steps played continuously with the assistant `Pavlen`.
# The host must be registered, so that the assistant can find it:
#   vhost --registry-dir <folder> --addon <build>/bin/libQuorin.so \
#         --script examples/quorin-record-demo.vhs examples/quorin-demo.json
# (with VHOST_REGISTRY_DIR=<folder> in the environment for the assistant).
echo "== Calculate to stability, then show the second change of port roles"
click CmdCalc_StabTime
click CmdPlay_GotoStart
click CmdPlay_FwdMajorStep
click CmdPlay_FwdMajorStep
dump shape StepNumb
dump shape Time
echo "== Record: move Seg.11's begin from Hub.4 point 8 to point 3, switch Bridge.2 off"
click CmdRec_OnOff
drag-end Seg.11 begin to Hub.4 3
rclick Bridge.2 "Toggle Power"
click CmdRec_OnOff
dump shape ChangeList --mask
echo "== Calculate to 5 s: the recorded lines are replayed"
set-text Time 5.000
click CmdCalc_MkTime
click CmdPlay_GotoStart
echo "-- at the start"
dump connects
click CmdPlay_FwdToEnd
echo "-- at the end"
dump connects
dump shape Bridge.2/IBridge
echo "== Continuous play from the start, one step per tick, three ticks"
click CmdPlay_GotoStart
set-text CpMillisecsPause "= 100"
click CmdPlay_ContPlay
await-runs 3 30000
dump shape StepNumb
click CmdPlay_ContPlay
msgboxes
