# The stand-in host's part of the demo, without an add-on: the drawing given on the command
# line is dumped, drawn as SVG and saved again. The output files go to the current directory.
#   vhost --no-registry --script examples/quorin-demo-host.vhs examples/quorin-demo.json
echo "== the demo drawing's page, as the host holds it"
dump page --mask
render quorin-demo-out.svg
save quorin-demo-out.json
