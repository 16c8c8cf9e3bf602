// The host under hostile input: files and command lines built to crash it,
// exhaust it or slip a wrong value past it are refused with a message that
// names the place, and a failed save leaves the file on disk as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/docio.h"
#include "host/session.h"
#include "host_test_util.h"

namespace {

const std::string kHead =
    R"({"format":"vhost-drawing","version":1,"pages":[{"name":"P","shapes":[)";
const std::string kTail = "]}]}";

std::string Shape(const std::string& body) { return kHead + body + kTail; }

std::string WithSerial(const std::string& serial) {
    return R"({"format":"vhost-drawing","version":1,"uniqueIdSerial":)" + serial +
           R"(,"pages":[{"name":"P"}]})";
}

// Masters M0..M<levels>, each holding four copies of the one before: M<n>
// makes 4^n shapes when expanded.
std::string Masters(int levels) {
    std::string out = R"("M0":{"name":"m"})";
    for (int i = 1; i <= levels; ++i) {
        const std::string prev = "M" + std::to_string(i - 1);
        out += ",\"M" + std::to_string(i) + "\":{\"name\":\"m\",\"shapes\":[";
        for (int k = 0; k < 4; ++k)
            out += std::string(k ? "," : "") + "{\"name\":\"c" + std::to_string(k) +
                   "\",\"master\":\"" + prev + "\"}";
        out += "]}";
    }
    return out;
}

std::string UsingMaster(int levels, const std::string& shapes) {
    return R"({"format":"vhost-drawing","version":1,"masters":{)" + Masters(levels) +
           R"(},"pages":[{"name":"P","shapes":[)" + shapes + "]}]}";
}

TEST(HostileDrawing, IsRefusedNamingThePlace) {
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    struct Case {
        std::string text;
        const char* message;  // a part of the refusal
    } cases[] = {
        // Nesting the reader would recurse into until the stack runs out.
        {Shape(R"({"name":"A","cells":{"X":)" + deep + "}}"), "pages[0].shapes[0].cells.X[0][0]"},
        {Shape(R"({"name":"A","cells":{"X":)" + deep + "}}"), "nested deeper than 64 levels"},
        {"{\"format\":" + deep + "}", "format[0][0]"},
        // Masters that multiply: one shape may make at most 10,000.
        {UsingMaster(7, R"({"name":"A","master":"M7"})"), "makes more than 10000 shapes"},
        // Serials whose ids would lose the 12-digit form, or wrap.
        {WithSerial("281474976710657"), "uniqueIdSerial: expected an integer from 1 to 2^48"},
        {WithSerial("18446744073709551615"), "uniqueIdSerial: expected an integer"},
        // Numbers that are not finite or would not save as written.
        {Shape(R"({"name":"A","cells":{"PinX":"nan in"}})"), "(\"A\").cells.PinX: the number"},
        {Shape(R"({"name":"A","cells":{"PinX":"inf in"}})"), "is not finite or lies outside"},
        {Shape(R"({"name":"A","cells":{"PinY":"1e300 in"}})"), "(\"A\").cells.PinY: the number"},
        {Shape(R"({"name":"A","cells":{"Width":"1e400"}})"), "(\"A\").cells.Width: the number"},
        {Shape(R"({"name":"A","connectionPoints":[["1 in","-1e10 in"]]})"),
         "connectionPoints[0][1]: the number"},
        {Shape(R"({"name":"A","connectionPoints":1e400})"),
         "pages[0].shapes[0].connectionPoints: not valid JSON"},
        {Shape(R"({"name":"A","connectionPoints":1e400})"), "number overflow"},
        // What the library accepts silently.
        {Shape(R"({"name":"A","text":"x","text":"y"})"),
         "pages[0].shapes[0]: duplicate key \"text\""},
        {R"({"format":"vhost-drawing","format":"vhost-drawing","version":1,"pages":[]})",
         "top level: duplicate key \"format\""},
        {Shape(R"({"name":"A","uniqueId":"{0A}"},{"name":"B","uniqueId":"{0a}"})"),
         "unique id {0a} used twice"},
        {Shape(R"({"name":"A\u0000B"})"), "shapes[0].name: a name may not hold a NUL"},
        {Shape(R"({"name":"A","user":[{"name":"R\u0000"}]})"), "user[0].name: a name may not"},
        {R"({"format":"vhost-drawing","version":1,"pages":[{"name":"P\u0000"}]})",
         "pages[0].name: a name may not hold a NUL"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto d = vhost::ParseDrawing(c.text, "bad.json", &error);
        EXPECT_EQ(d, nullptr) << c.text.substr(0, 200);
        EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error.substr(0, 300);
        EXPECT_NE(error.find(c.message), std::string::npos)
            << "wanted: " << c.message << "\n got: " << error.substr(0, 300);
    }
}

// A group holding a group ... `levels` deep, then a plain shape.
std::string Groups(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += R"({"name":"G","shapes":[)";
        close += "]}";
    }
    return open + R"({"name":"leaf"})" + close;
}

TEST(HostileDrawing, LimitsLeaveRealDrawingsAlone) {
    struct Case {
        std::string text;
    } cases[] = {
        {Shape(Groups(16))},    // groups as deep as they may nest
        {UsingMaster(12, "")},  // masters nobody uses are not expanded
        {UsingMaster(6, R"({"name":"A","master":"M6"},{"name":"B","master":"M6"})")},
        {WithSerial("281474976710656")},  // every serial used: loads, makes no more ids
        {Shape(R"({"name":"A","cells":{"PinX":"-1000000000 in","LineColor":"16777215"}})")},
        {Shape(R"({"name":"A","uniqueId":"{0A}"},{"name":"B","uniqueId":"{0B}"})")},
    };
    for (const auto& c : cases) {
        std::string error;
        auto d = vhost::ParseDrawing(c.text, "good.json", &error);
        ASSERT_NE(d, nullptr) << error;
        // What loads saves to text that loads to the same text.
        const std::string saved = vhost::SaveDrawingText(*d);
        auto again = vhost::ParseDrawing(saved, "good.json", &error);
        ASSERT_NE(again, nullptr) << error;
        EXPECT_EQ(vhost::SaveDrawingText(*again), saved);
    }
}

TEST(HostileDrawing, UniqueIdSerialsEndWithoutWrapping) {
    struct Case {
        uint64_t serial;
        std::vector<std::string> ids;  // the next ids made, "" when none can be
    } cases[] = {
        {1, {"{51554F52-0000-4000-8000-000000000001}", "{51554F52-0000-4000-8000-000000000002}"}},
        {0xFFFFFFFFFFFF, {"{51554F52-0000-4000-8000-FFFFFFFFFFFF}", "", ""}},
        {uint64_t{1} << 48, {"", ""}},
    };
    for (const auto& c : cases) {
        vhost::Document d;
        d.uniqueIdSerial = c.serial;
        for (const std::string& id : c.ids) EXPECT_EQ(d.MakeUniqueId(), id) << c.serial;
        EXPECT_LE(d.uniqueIdSerial, uint64_t{1} << 48);
    }
}

class HostileCommands : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(vhost_test::OpenSmall(host_), nullptr); }

    vhost::Host host_;
    std::ostringstream out_;
    vhost::AddonLoader addons_{host_, [](const std::string&) {}};
    vhost::Session session_{host_, addons_, out_};
};

TEST_F(HostileCommands, FailTheirLineWithAClearMessage) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"drop Hub at nan 1", "\"nan\" is not a finite number within +-1000000000 in"},
        {"drop Hub at 1 inf", "\"inf\" is not a finite number"},
        {"drop Hub at 1e300 0", "\"1e300\" is not a finite number"},
        {"drop Hub at 1 x", "\"x\" is not a number"},
        {"drag-end Seg.B begin at -inf 0", "\"-inf\" is not a finite number"},
        {"drag-end Seg.B end at 0 1e58", "\"1e58\" is not a finite number"},
        {"set-formula Seg.B BeginX \"nan in\"", "the formula's number is not finite"},
        {"set-formula Hub.3 Width 1e400", "the formula's number is not finite"},
        {"set-formula Hub.3 Width 1000000001", "the formula's number is not finite"},
        {"set-formula Hub.3 Width \"  INF mm\"", "the formula's number is not finite"},
        {"set-formula Hub.3 Width nan", "the formula's number is not finite"},
        {"drop-json", "usage: drop-json JSON"},
        {"drop-json {\"name\":\"A\",\"name\":\"B\"}", "drop-json: top level: duplicate key"},
        {"inject-fail Shapes.Itme", "inject-fail: no interface method \"Shapes.Itme\""},
        {"inject-fail Shapes.Item.x 1", "no interface method"},
        {"rclick Bridge.2 7", "RCLICK Bridge.2: no menu row \"7\" (3 rows)"},
        {"rclick Bridge.2 Nothing", "no menu row \"Nothing\""},
        {"click CmdPlay", "CLICK refused: the document shows no add-on toolbar"},
    };
    auto shapes = [&] { return vhost::DrawingToJson(*host_.app.activeDoc)["pages"][0]["shapes"]; };
    const vhost::Json before = shapes();
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(session_.Execute(c.line, &error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.line << "\nwanted: " << c.message << "\n got: " << error;
    }
    EXPECT_EQ(shapes(), before);  // no shape changed
}

TEST_F(HostileCommands, AFailedLineStopsTheScript) {
    std::istringstream script("rclick Bridge.2 7\necho after\n");
    std::ostringstream err;
    EXPECT_EQ(session_.Run(script, err, false), 1);
    EXPECT_EQ(out_.str().find("after"), std::string::npos) << out_.str();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Runs `line` while files may grow to `limit` bytes (as under ulimit -f).
bool ExecuteWithFileLimit(vhost::Session& session, const std::string& line, rlim_t limit,
                          std::string* error) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = session.Execute(line, error);
    setrlimit(RLIMIT_FSIZE, &old);
    return ok;
}

TEST_F(HostileCommands, AFailedWriteLeavesTheOldFileWhole) {
    char dir[] = "/tmp/vhost-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    struct Case {
        std::string command;  // writes `file`
        std::string file;
    } cases[] = {
        {"save", "drawing.json"},
        {"save", "other.json"},
        {"render", "page.svg"},
    };
    for (const auto& c : cases) {
        const std::string path = std::string(dir) + "/" + c.file;
        const std::string old(8192, 'x');
        std::ofstream(path, std::ios::binary) << old;
        std::string error;
        EXPECT_FALSE(ExecuteWithFileLimit(session_, c.command + " " + path, 1024, &error))
            << c.command;
        EXPECT_NE(error.find(path + ": write failed"), std::string::npos) << error;
        EXPECT_EQ(ReadFile(path), old) << c.command << " " << c.file;
        // The same write with room succeeds and replaces the file whole.
        ASSERT_TRUE(session_.Execute(c.command + " " + path, &error)) << error;
        EXPECT_NE(ReadFile(path), old);
        std::remove(path.c_str());
    }
    EXPECT_EQ(rmdir(dir), 0) << "a temporary file was left behind";
    // Only a regular file is replaced, never a device or a folder.
    std::string error;
    EXPECT_FALSE(session_.Execute("save /dev/null", &error));
    EXPECT_NE(error.find("/dev/null: cannot write the file (not a regular file)"),
              std::string::npos)
        << error;
}

}  // namespace
