// The Port Probe's text as the user reads it in the host: every character printable, for a port
// whose last received BPDU carried no priority vector.
#include <gtest/gtest.h>

#include "user_session.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::UserSession;

TEST(ProbeText, APortThatLastReceivedATcnShowsTheEmptyVectorInPrintableCharacters) {
    UserSession user;
    user.Open(DemoDrawing{});
    // Bridge 2 speaks the older protocol, so that Bridge 1's port 7 receives its TCNs; at 48.005
    // the last BPDU that port received is one. A TCN carries no priority vector: its vector is
    // all zero, which reads as priority 0 and bridge number 0 at cost 0 on port 00.00.
    user.Do("rclick Bridge.2 2");
    user.Do("click CmdCalc_StabTime");
    user.Do("drag-end QuenbyPortProbe begin to Bridge.1/IBridge 7");
    user.Do("set-text Time 48.005");
    user.Do("click CmdPlay_ShowTime");

    const std::string text = user.Text("ProbeOutput");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E))
            << "byte " << static_cast<int>(c) << " at " << i;
    }
    EXPECT_NE(text.find("last rcvdBpduBuf/Times   =   0000.  0   0  0000.  0  00.00  "),
              std::string::npos)
        << text;
    EXPECT_TRUE(user.Boxes().empty());
}

}  // namespace
