// The registry protocol apart from sockets: line framing and the request dispatcher.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/visio/registry_dir.h"
#include "platform/visio/rpc_session.h"
#include "platform/visio/rpc_wire.h"
#include "tests/platform/visio_fake_model.h"

using nlohmann::json;

namespace {

// Checks the line buffer on its own, then drives a request session over a fake drawing model,
// handing it JSON lines directly with no socket between. The session tests share a fixture that
// builds a model with three shapes and attaches to get the application handle; handles found in
// replies then become the targets of further calls. Outcomes come back as an "hr" status, with a
// handle, number or text beside it where there is one. Attach has to be the first request, and the
// fixture checks at the end that the session gave back its references to the model.
TEST(VisioRpcFraming, LinesComeOutWholeWhateverTheChunks) {
    RpcLineBuffer in(16);
    std::string line;
    in.Append("{\"a\"", 4);
    EXPECT_FALSE(in.NextLine(&line));
    in.Append(":1}\n{\"b\":2}\n{\"c", 15);
    ASSERT_TRUE(in.NextLine(&line));
    EXPECT_EQ(line, "{\"a\":1}");
    ASSERT_TRUE(in.NextLine(&line));
    EXPECT_EQ(line, "{\"b\":2}");
    EXPECT_FALSE(in.NextLine(&line));
    EXPECT_FALSE(in.Overflowed());
    in.Append("\n\n", 2);
    ASSERT_TRUE(in.NextLine(&line));
    EXPECT_EQ(line, "{\"c");
    ASSERT_TRUE(in.NextLine(&line));
    EXPECT_EQ(line, "");  // an empty line is a line
}

TEST(VisioRpcFraming, TooLongALineOverflows) {
    RpcLineBuffer in(8);
    std::string line;
    in.Append("123456789", 9);  // no newline yet, already past the limit
    EXPECT_TRUE(in.Overflowed());
    RpcLineBuffer withEnd(8);
    withEnd.Append("123456789\nok\n", 13);  // complete but too long: never handed out
    EXPECT_TRUE(withEnd.Overflowed());
    // The short "ok" line behind the long one is withheld too, so an overflow stops the whole
    // stream and not just one line.
    EXPECT_FALSE(withEnd.NextLine(&line));
}

// A session over a fake model with an icon and two other shapes.
class VisioRpcSession : public ::testing::Test {
  protected:
    // The order of the AddShape calls fixes the 1-based indexes used in the tests: the icon is
    // item 2 and the accented name is item 3.
    void SetUp() override {
        model = new fake::Application();
        model->AddShape("Bridge.1");
        model->AddShape("UlvoActivationIcon", {"User.Pavlen"});
        model->AddShape("\xC3\xA9tiquette");  // "étiquette" in UTF-8
        session = std::make_unique<RpcSession>(model);
    }
    // The session must go first, since its handles hold references; only the reference from SetUp
    // may then be left.
    void TearDown() override {
        session.reset();
        EXPECT_EQ(model->refs, 1u);  // every handle released with the session
        model->Release();
    }
    // Sends one line; the reply parsed (null when there is none).
    json Send(const std::string& line) {
        // Cleared before each line, so the flag tells whether this very line ended the session.
        closed = false;
        auto reply = session->HandleLine(line, &closed);
        return reply ? json::parse(*reply) : json();
    }
    // Adds a fresh id, the target handle and the method name to the arguments in `extra`, then
    // checks that the reply echoes the id. It needs a reply: value() throws on a null json, so
    // Release, which answers nothing, has to go through Send.
    json Call(std::int32_t h, const std::string& m, json extra = json::object()) {
        extra["id"] = ++id;
        extra["h"] = h;
        extra["m"] = m;
        json r = Send(extra.dump());
        EXPECT_EQ(r.value("id", -1), id);
        return r;
    }
    std::int32_t Attach() {
        json r = Send(R"({"op":"attach","v":1})");
        EXPECT_EQ(r.value("ok", false), true);
        return r.value("app", 0);
    }
    fake::Application* model = nullptr;
    std::unique_ptr<RpcSession> session;
    bool closed = false;
    std::int32_t id = 0;
};

TEST_F(VisioRpcSession, TheAssistantsWalkToATrigger) {
    std::int32_t app = Attach();
    ASSERT_NE(app, 0);
    json page = Call(app, "ActivePage");
    ASSERT_EQ(page["hr"], 0);
    json shapes = Call(page["h"], "Shapes");
    ASSERT_EQ(shapes["hr"], 0);
    json count = Call(shapes["h"], "Count");
    ASSERT_EQ(count["hr"], 0);
    EXPECT_EQ(count["i"], 3);
    json third = Call(shapes["h"], "Item", {{"i", 3}});
    EXPECT_EQ(Call(third["h"], "Name")["s"], "\xC3\xA9tiquette");
    json icon = Call(shapes["h"], "Item", {{"i", 2}});
    ASSERT_EQ(icon["hr"], 0);
    EXPECT_EQ(Call(icon["h"], "Name")["s"], "UlvoActivationIcon");
    // A failed look-up has no "h" member at all, unlike a successful call that finds nothing,
    // which returns "h" as 0.
    json missing = Call(icon["h"], "Cells", {{"s", "User.Other"}});
    EXPECT_EQ(missing["hr"], VIS_E_NOCELL);
    EXPECT_FALSE(missing.contains("h"));
    json cell = Call(icon["h"], "Cells", {{"s", "User.Pavlen"}});
    ASSERT_EQ(cell["hr"], 0);
    EXPECT_EQ(Call(cell["h"], "Trigger")["hr"], 0);
    EXPECT_EQ(model->world->triggered, std::vector<std::string>{"UlvoActivationIcon!User.Pavlen"});
    EXPECT_EQ(session->Triggers(), 1);
    // Release answers nothing and the handle is gone.
    std::int32_t before = session->HandleCount();
    EXPECT_TRUE(Send(json{{"id", 99}, {"h", cell["h"]}, {"m", "Release"}}.dump()).is_null());
    EXPECT_EQ(session->HandleCount(), before - 1);
    // The session itself rejects the stale number with E_HANDLE; the cell still exists in the
    // model.
    EXPECT_EQ(Call(cell["h"], "Trigger")["hr"], E_HANDLE);
    EXPECT_FALSE(closed);
}

TEST_F(VisioRpcSession, FailuresAndNoneComeBackAsStatuses) {
    std::int32_t app = Attach();
    json shapes = Call(Call(app, "ActivePage")["h"], "Shapes");
    // With three shapes the valid indexes are 1 to 3, so 0 and 4 test the nearest values outside
    // both ends.
    EXPECT_EQ(Call(shapes["h"], "Item", {{"i", 0}})["hr"], DISP_E_BADINDEX);
    EXPECT_EQ(Call(shapes["h"], "Item", {{"i", 4}})["hr"], DISP_E_BADINDEX);
    model->world->countResult = E_FAIL;
    EXPECT_EQ(Call(shapes["h"], "Count")["hr"], E_FAIL);
    model->DropPage();
    json none = Call(app, "ActivePage");
    EXPECT_EQ(none["hr"], 0);
    EXPECT_EQ(none["h"], 0);  // success with no page
}

TEST_F(VisioRpcSession, OnlyTheOfferedMethodsOnTheRightObjects) {
    std::int32_t app = Attach();
    json page = Call(app, "ActivePage");
    // "Shapes", "Count", "Trigger" and "Name" do work on other kinds of object, so the refusal
    // depends on what the handle refers to and not on the name alone.
    const std::pair<std::int32_t, std::string> refused[] = {
        {app, "ActiveDocument"}, {app, "Version"},       {app, "Shapes"},
        {page["h"], "Count"},    {page["h"], "Trigger"}, {app, "Name"},
    };
    for (const auto& [h, m] : refused) EXPECT_EQ(Call(h, m)["hr"], E_NOTIMPL) << m;
    EXPECT_EQ(Call(12345, "Count")["hr"], E_HANDLE);
    json shapes = Call(page["h"], "Shapes");
    // Item by text, and arguments of the wrong kind or size.
    EXPECT_EQ(Call(shapes["h"], "Item", {{"s", "Bridge.1"}})["hr"], E_INVALIDARG);
    EXPECT_EQ(Call(shapes["h"], "Item", {{"i", "1"}})["hr"], E_INVALIDARG);
    // 4294967297 is 2^32 + 1; cut down to 32 bits it would become 1, a valid index, so the range
    // has to be checked before narrowing.
    EXPECT_EQ(Call(shapes["h"], "Item", {{"i", 4294967297LL}})["hr"], E_INVALIDARG);
    json shape = Call(shapes["h"], "Item", {{"i", 1}});
    EXPECT_EQ(Call(shape["h"], "Cells")["hr"], E_INVALIDARG);
    EXPECT_EQ(Send(R"({"id":5,"m":"Count"})")["hr"], E_INVALIDARG);  // no handle
    // Bad arguments and unknown handles are answered with a status and leave the session open.
    EXPECT_FALSE(closed);
}

TEST_F(VisioRpcSession, AttachMustComeFirstAndMatchTheVersion) {
    const char* bad[] = {R"({"id":1,"h":1,"m":"ActivePage"})", R"({"op":"attach","v":2})",
                         R"({"op":"attach"})", "not json", R"([1,2])"};
    for (const char* line : bad) {
        // A refused attach ends the session, so each line needs a new one.
        session = std::make_unique<RpcSession>(model);
        json r = Send(line);
        EXPECT_TRUE(closed) << line;
        // The default of true makes a reply without "ok" fail the check.
        EXPECT_EQ(r.value("ok", true), false) << line;
    }
}

TEST_F(VisioRpcSession, MalformedRequestsEndTheSession) {
    Attach();
    const char* bad[] = {"{broken", R"({"h":1,"m":"Count"})", R"({"id":"x","h":1,"m":"Count"})",
                         "[]"};
    for (const char* line : bad) {
        // After attach, a line without a usable numeric id closes the session with no reply,
        // whereas a bad first line is still answered with "ok" false.
        EXPECT_TRUE(Send(line).is_null()) << line;
        EXPECT_TRUE(closed) << line;
    }
}

TEST_F(VisioRpcSession, TheHandleTableIsBounded) {
    std::int32_t app = Attach();
    // Starts at 1 because the application handle already takes a place in the table.
    std::int32_t kept = 1;
    json last;
    // Each successful call takes a new handle, even though the page is the same. The extra 5
    // rounds let the loop end, and the test fail, if no limit is applied.
    for (int i = 0; i < kRegistryMaxHandles + 5; ++i) {
        last = Call(app, "ActivePage");
        if (last["hr"] != 0) break;
        ++kept;
    }
    EXPECT_EQ(kept, kRegistryMaxHandles);
    EXPECT_EQ(last["hr"], E_OUTOFMEMORY);
    EXPECT_EQ(session->HandleCount(), kRegistryMaxHandles);
    // Releasing one makes room again.
    Send(json{{"id", 1000}, {"h", 2}, {"m", "Release"}}.dump());
    EXPECT_EQ(Call(app, "ActivePage")["hr"], 0);
}

}  // namespace
