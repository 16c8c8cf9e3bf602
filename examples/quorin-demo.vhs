# The demo: calculate the demo drawing to stability, play to the end, show the
# port roles and the Activity List, then save the drawing and its picture.
#   vhost --addon <build>/libQuorin.so --script examples/quorin-demo.vhs examples/quorin-demo.json
click CmdCalc_StabTime
click CmdPlay_FwdToEnd
dump page --mask
msgboxes
save quorin-demo-out.json
render quorin-demo-out.svg
