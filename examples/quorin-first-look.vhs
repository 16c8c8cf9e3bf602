# What a user meets on opening a simulator drawing, before any calculation: the add-on's
# toolbar with only the two calculate buttons enabled, the events it follows, the Bridge and
# Change List menus, a menu row chosen, and the message for a command it does not know.
#   vhost --no-registry --addon <build>/bin/libQuorin.so --script examples/quorin-first-look.vhs \
#         examples/quorin-demo.json
dump toolbar
dump advises
dump shape ChangeList
echo "== Bridge.2's menu: toggle its power, then its protocol version"
rclick Bridge.2 "Toggle Power"
rclick Bridge.2 2
dump shape Bridge.2/IBridge
echo "== A command word the add-on does not know"
set-formula UlvoActivationIcon User.Pavlen "RUNADDONWARGS(\"Quorin\",\"CmdPlay_FwdOneStep \")"
trigger UlvoActivationIcon User.Pavlen
echo "== The document closed: no current page, the four default events"
close
dump advises
