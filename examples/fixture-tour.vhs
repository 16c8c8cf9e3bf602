# A tour of the host with the test add-on (it records what it receives):
#   vhost --addon <build>/tests/platform/addon_fixture/libvis_fixture_addon.so \
#         --script examples/fixture-tour.vhs examples/quorin-demo.json
trace-events on
select Bridge.1
# The icon's cell runs whatever add-on its formula names.
set-formula UlvoActivationIcon User.Pavlen "RUNADDONWARGS(\"Fixture\",\"toolbar\")"
trigger UlvoActivationIcon User.Pavlen
dump toolbar
click fix_a
set-formula UlvoActivationIcon User.Pavlen "RUNADDONWARGS(\"Fixture\",\"disable 1\")"
trigger UlvoActivationIcon User.Pavlen
click fix_a
# Moving a glued end: selection first, then one deleted and one added connection.
drag-end Seg.6 begin to Bridge.1/IBridge 9
undo
set-formula UlvoActivationIcon User.Pavlen "RUNADDONWARGS(\"Fixture\",\"msgbox Hello from the add-on\")"
trigger UlvoActivationIcon User.Pavlen
msgboxes
dump advises
dump connects
