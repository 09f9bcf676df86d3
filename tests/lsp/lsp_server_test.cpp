// The language server's parts without a client: framing, positions, and the server fed message bodies the
// way the transport feeds them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/framing.h"
#include "lsp/server.h"
#include "support/files.h"
#include "text/codec.h"

namespace tavrin::lsp {
namespace {

using nlohmann::json;
using testsupport::TempFolder;
using testsupport::writeFile;

// The reader is built with a body limit of 100 bytes. The second message is written by hand: an
// unrelated header comes first, the length header is in lower case, and two spaces precede its
// value. The reader must accept all of these.
TEST(LspFraming, SplitFeedsFaultsAndOversizedBodies) {
    MessageReader r(100);
    const std::string two = frame(R"({"a":1})") + "Content-Type: x\r\ncontent-length:  2\r\n\r\n{}";
    // Fed one byte at a time, the same two messages come out.
    for (char c : two) r.feed(std::string_view(&c, 1));
    // A message comes out as an item whose fault flag tells a bad header or body apart from a
    // message body that was read.
    auto m = r.next();
    ASSERT_TRUE(m && !m->fault);
    EXPECT_EQ(m->text, R"({"a":1})");
    m = r.next();
    ASSERT_TRUE(m && !m->fault);
    EXPECT_EQ(m->text, "{}");
    // Both messages have been taken and no partial bytes are left over, so nothing more comes out.
    EXPECT_FALSE(r.next());

    struct Case {
        std::string input;
        std::vector<std::string> expect;  // "!" marks a fault
    };
    // Each input starts with a broken head and then has one well-framed message. The reader must
    // report exactly one fault and then recover at the next message. The cases are a length that
    // is not a number, a line with no colon, no length header at all, a length that overflows, a
    // length over the 100-byte limit, and 5000 bytes with no blank line to end the header.
    const Case cases[] = {
        {"Content-Length: x\r\n\r\n" + frame("[1]"), {"!", "[1]"}},
        {"Nonsense\r\n\r\n" + frame("[2]"), {"!", "[2]"}},
        {"Other: 1\r\n\r\n" + frame("[3]"), {"!", "[3]"}},
        {"Content-Length: 99999999999999999999\r\n\r\n" + frame("[4]"), {"!", "[4]"}},
        // Over the limit: skipped without being kept, the next message is read.
        {"Content-Length: 150\r\n\r\n" + std::string(150, 'x') + frame("[5]"), {"!", "[5]"}},
        {std::string(5000, 'z') + frame("[6]"), {"!", "[6]"}},
    };
    for (const auto& c : cases) {
        // A fresh reader per case keeps one case's buffered bytes or fault state from leaking into
        // the next.
        MessageReader reader(100);
        // In two pieces, cut inside the first header or body.
        reader.feed(std::string_view(c.input).substr(0, c.input.size() / 3));
        std::vector<std::string> got;
        while (auto item = reader.next()) got.push_back(item->fault ? "!" : item->text);
        reader.feed(std::string_view(c.input).substr(c.input.size() / 3));
        while (auto item = reader.next()) got.push_back(item->fault ? "!" : item->text);
        // The first 40 bytes of input name the failing case in the message.
        EXPECT_EQ(got, c.expect) << c.input.substr(0, 40);
    }
}

TEST(LspDocument, PositionsInEachEncoding) {
    // "a中😀b": 1 + 3 + 4 + 1 bytes; UTF-16 units 1 + 1 + 2 + 1; code points 4.
    const Document d(
        "x\r\na中\xF0\x9F\x98\x80"
        "b\nlast");
    // Both "\r\n" and a lone "\n" end a line, which gives three lines.
    EXPECT_EQ(d.lineCount(), 3u);
    struct Case {
        PositionEncoding enc;
        std::size_t character;
        std::size_t offset;
    };
    // Worked cases: UTF-16 2 is past 'a' and 中, so byte 7. UTF-16 3 falls between the two halves
    // of the emoji's surrogate pair and rounds back to its start, 7. UTF-8 8 is 1+3+4 bytes past
    // the line start, so 11. UTF-32 3 counts three code points, so also 11.
    const Case cases[] = {
        {PositionEncoding::Utf16, 2, 7},   {PositionEncoding::Utf16, 4, 11}, {PositionEncoding::Utf16, 3, 7},
        {PositionEncoding::Utf8, 4, 7},    {PositionEncoding::Utf8, 8, 11},  {PositionEncoding::Utf32, 3, 11},
        {PositionEncoding::Utf16, 99, 12},  // past the end of the line: its end, before the line feed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.offsetAt({1, c.character}, c.enc), c.offset) << c.character;
    }
    EXPECT_EQ(d.offsetAt({0, 5}, PositionEncoding::Utf16), 1u);  // before "\r\n"
    EXPECT_FALSE(d.offsetAt({3, 0}, PositionEncoding::Utf16));
    // Mapping back from byte 11 ('b') gives the same characters as the forward cases: 4 in UTF-16,
    // 8 in UTF-8 and 3 in UTF-32.
    EXPECT_EQ(d.positionAt(11, PositionEncoding::Utf16).character, 4u);
    EXPECT_EQ(d.positionAt(11, PositionEncoding::Utf8).character, 8u);
    EXPECT_EQ(d.positionAt(11, PositionEncoding::Utf32).character, 3u);
    EXPECT_EQ(d.positionAt(9, PositionEncoding::Utf16).character, 2u);  // inside the emoji: before it
    // An offset past the end of the text lands on the last line, 2.
    EXPECT_EQ(d.positionAt(999, PositionEncoding::Utf16).line, 2u);
}

// A client in the test: sends bodies, collects what the server says.
class Client {
public:
    // The constructor runs the whole handshake: initialize, then initialized. With no encodings
    // given, the client sends no general capability, so the server picks its default. The client
    // also declares plain-text hover and completion without snippet support.
    explicit Client(std::vector<std::string> encodings = {}, ServerOptions options = {}) : m_server(options) {
        json caps = {{"textDocument",
                      {{"completion", {{"completionItem", {{"snippetSupport", false}}}}},
                       {"hover", {{"contentFormat", {"plaintext"}}}}}}};
        if (!encodings.empty()) caps["general"] = {{"positionEncodings", encodings}};
        // A null root URI means the server gets no workspace folder from the client.
        m_init = request("initialize", {{"capabilities", caps}, {"rootUri", nullptr}});
        notify("initialized", json::object());
    }
    // The server handles a body synchronously and its output is collected before send returns, so
    // the answer is already in the inbox. Ids count up from 1, which is the initialize request.
    json request(const std::string& method, json params) {
        const int id = ++m_id;
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
        // The whole inbox is searched because notifications such as diagnostics or messages may
        // arrive ahead of the answer. The matching reply is removed so later lookups do not see it
        // again.
        for (auto it = m_inbox.begin(); it != m_inbox.end(); ++it)
            if (it->contains("id") && (*it)["id"] == id) {
                json r = *it;
                m_inbox.erase(it);
                return r;
            }
        // A null result tells the test that the server gave no reply with this id.
        return nullptr;
    }
    void notify(const std::string& method, json params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }
    void send(const json& body) { sendRaw(body.dump()); }
    // Raw bodies let tests send text that is not valid JSON or not a valid message.
    void sendRaw(const std::string& body) {
        m_server.handle(body);
        collect();
    }
    // The diagnostics published for `uri` since the last call.
    json diagnostics(const std::string& uri) {
        // Checks are deferred until publishPending is called, so a test sees diagnostics only
        // after it asks for them.
        m_server.publishPending();
        collect();
        json last;
        // Every publication for this URI is removed and only the last one is kept. A later call
        // therefore sees only newer publications, and it gets null if none came.
        for (auto it = m_inbox.begin(); it != m_inbox.end();) {
            if (it->value("method", "") == "textDocument/publishDiagnostics" &&
                (*it)["params"]["uri"] == uri) {
                last = (*it)["params"]["diagnostics"];
                it = m_inbox.erase(it);
            } else {
                ++it;
            }
        }
        return last;
    }
    void open(const std::string& uri, const std::string& text) {
        notify("textDocument/didOpen",
               {{"textDocument", {{"uri", uri}, {"languageId", "html"}, {"version", 1}, {"text", text}}}});
    }
    // Line and character are sent as given, so they count in whatever encoding initialize
    // negotiated.
    json at(const std::string& method, const std::string& uri, int line, int character) {
        return request(method, {{"textDocument", {{"uri", uri}}},
                                {"position", {{"line", line}, {"character", character}}}});
    }
    std::vector<json>& inbox() { return m_inbox; }
    Server& server() { return m_server; }
    const json& init() const { return m_init; }

private:
    // Each body the server has written is parsed as JSON and appended to the inbox, in the order
    // it was written.
    void collect() {
        for (auto& body : m_server.takeOutput()) m_inbox.push_back(json::parse(body));
    }
    Server m_server;
    // This holds replies and notifications that no request or diagnostics call has consumed yet.
    std::vector<json> m_inbox;
    json m_init;
    // This counter starts at 0, so the initialize request gets id 1.
    int m_id = 0;
};

std::vector<std::string> labels(const json& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i["label"].get<std::string>());
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// With no offer the server answers utf-16. Given both utf-16 and utf-8, it picks utf-8 even though
// the client listed utf-16 first.
TEST(LspServer, NegotiatesPositionEncoding) {
    EXPECT_EQ(Client().init()["result"]["capabilities"]["positionEncoding"], "utf-16");
    EXPECT_EQ(Client({"utf-16", "utf-8"}).init()["result"]["capabilities"]["positionEncoding"], "utf-8");
    EXPECT_EQ(Client({"utf-32"}).init()["result"]["capabilities"]["positionEncoding"], "utf-32");
}

TEST(LspServer, DiagnosticsFollowIncrementalEdits) {
    Client c;
    const std::string uri = "file:///nowhere/t.htm";
    // "中文" before the tag: UTF-16 column 2 + 1 for "x".
    c.open(uri, "中文x{dede:arclist tittlelen='5'}[field:title/]{/dede:arclist}\n{dede:channel type='top'}");
    json d = c.diagnostics(uri);
    ASSERT_EQ(d.size(), 2u) << d.dump();
    EXPECT_EQ(d[0]["code"], "unknown-attr");
    EXPECT_EQ(d[0]["source"], "tavrin");
    EXPECT_EQ(d[0]["severity"], 2);
    // The range covers only the attribute name. Two Chinese characters plus "x" plus
    // "{dede:arclist " is 3 + 14 = 17, and "tittlelen" has 9 characters, which ends the range at
    // 26.
    EXPECT_EQ(d[0]["range"]["start"], (json{{"line", 0}, {"character", 17}}));
    EXPECT_EQ(d[0]["range"]["end"], (json{{"line", 0}, {"character", 26}}));
    // On the second line, "{dede:channel type='top'}" opens a tag that nothing closes.
    EXPECT_EQ(d[1]["code"], "no-end");
    EXPECT_EQ(d[1]["severity"], 1);

    // Two edits in one change, then a second change before any check: one check, on the last text.
    c.notify("textDocument/didChange",
             {{"textDocument", {{"uri", uri}, {"version", 2}}},
              {"contentChanges",
               {{{"range",
                  {{"start", {{"line", 1}, {"character", 24}}}, {"end", {{"line", 1}, {"character", 25}}}}},
                 {"text", "/}"}},
                {{"range",
                  {{"start", {{"line", 0}, {"character", 20}}}, {"end", {{"line", 0}, {"character", 21}}}}},
                 {"text", ""}}}}});
    c.notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", 3}}},
         {"contentChanges",
          {{{"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}},
            {"text", "<p>"}}}}});
    // No check has run yet after the two changes, so they are still pending and one check covers
    // both.
    EXPECT_TRUE(c.server().hasPending());
    d = c.diagnostics(uri);
    // Both faults are gone: the attribute name is now known and the channel tag closes itself.
    EXPECT_TRUE(d.empty()) << d.dump();

    // A range that does not fit is refused with a message; the text stays as it was.
    c.notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", 4}}},
         {"contentChanges",
          {{{"range", {{"start", {{"line", 9}, {"character", 0}}}, {"end", {{"line", 9}, {"character", 1}}}}},
            {"text", "{dede:"}}}}});
    ASSERT_FALSE(c.inbox().empty());
    EXPECT_EQ(c.inbox().back()["method"], "window/showMessage");
    // The text kept its last good state, so no new check was due and nothing was published.
    EXPECT_TRUE(c.diagnostics(uri).is_null());
    // Requests still get answers on the kept text after a refused change.
    const json folded = c.request("textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}});
    EXPECT_TRUE(folded["result"].is_array());

    c.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    // Closing the document publishes an empty list, which clears the editor's findings for it.
    EXPECT_TRUE(c.inbox().back()["params"]["diagnostics"].empty());
}

TEST(LspServer, RelatedPlaceOfAnUnclosedTag) {
    Client c;
    const std::string uri = "file:///nowhere/r.htm";
    // The arclist loop is never closed. The later field.title tag is what ends it, so it is
    // reported as related.
    c.open(uri, "{dede:arclist row='5'}[field:title/]\n{dede:field.title/}");
    const json d = c.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], "ended-by-later-tag");
    ASSERT_EQ(d[0]["relatedInformation"].size(), 1u);
    EXPECT_EQ(d[0]["relatedInformation"][0]["location"]["range"]["start"],
              (json{{"line", 1}, {"character", 17}}));
    EXPECT_EQ(d[0]["relatedInformation"][0]["location"]["uri"], uri);

    // The fix: a closing tag where the loop's text ends.
    const json actions = c.request(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}}, {"range", d[0]["range"]}, {"context", {{"diagnostics", d}}}});
    ASSERT_EQ(actions["result"].size(), 1u) << actions.dump();
    const json edit = actions["result"][0]["edit"]["changes"][uri][0];
    EXPECT_EQ(edit["newText"], "{/dede:arclist}");
    EXPECT_EQ(edit["range"]["start"], (json{{"line", 0}, {"character", 36}}));
}

// GBK sites: the 1024-byte attribute area is counted in GBK bytes, though the editor sends UTF-8.
TEST(LspServer, GbkSiteCountsGbkBytes) {
    TempFolder dir;
    // 400 Chinese characters: 1200 bytes in UTF-8 (over the limit), 800 in GBK (under it).
    std::string title;
    for (int i = 0; i < 400; ++i) title += "中";
    const std::string utf8 = "<p>中</p>{dede:arclist keyword='" + title + "' tittlelen='1'/}";
    auto gb = text::utf8ToGb18030(utf8);
    ASSERT_TRUE(gb);
    writeFile(dir.path / "gbk.htm", *gb);
    writeFile(dir.path / "utf8.htm", utf8);
    Client c;
    const std::string gbUri = pathToUri(dir.path / "gbk.htm"), u8Uri = pathToUri(dir.path / "utf8.htm");
    // Both documents are sent as the same UTF-8 text. Only the bytes on disk differ, and those
    // decide how the server counts.
    c.open(gbUri, utf8);
    c.open(u8Uri, utf8);
    const json g = c.diagnostics(gbUri), u = c.diagnostics(u8Uri);
    ASSERT_EQ(g.size(), 1u) << g.dump();
    EXPECT_EQ(g[0]["code"], "unknown-attr");  // read, so its attribute is checked
    // Mapped back from GBK offsets: the column is the same as in the UTF-8 text.
    EXPECT_EQ(g[0]["range"]["start"]["character"], 8 + 23 + 400 + 2);
    ASSERT_EQ(u.size(), 1u) << u.dump();
    EXPECT_EQ(u[0]["code"], "attr-too-long");

    // The settings file decides over the file on disk.
    writeFile(dir.path / ".tavrin.json", R"({"encoding": "utf-8"})");
    c.notify("textDocument/didSave", {{"textDocument", {{"uri", gbUri}}}});
    // The saved settings file says UTF-8. After the save, the GBK file is counted as UTF-8 too, so
    // its area is now over the limit.
    EXPECT_EQ(c.diagnostics(gbUri)[0]["code"], "attr-too-long");
}

TEST(LspServer, CompletionHoverAndDefinition) {
    TempFolder dir;
    writeFile(dir.path / "templets/default/head.htm", "<header></header>");
    const auto file = dir.path / "templets/default/index.htm";
    const std::string text =
        "{dede:include filename='head.htm'/}\n"
        "{dede:arclist row='5' orderby='' flag='h,' }[field:title/]{/dede:arclist}\n"
        "{dede:global.cfg_/}{dede:arc\n"
        "{dede:arclist function='cn_s'}{/dede:";
    writeFile(file, text);
    // UTF-8 positions are used, and every line probed is ASCII up to the probe, so each character
    // below is also a byte offset.
    Client c({"utf-8"});
    const std::string uri = pathToUri(file);
    c.open(uri, text);

    // After "{dede:arclist row='5' ": attribute names not yet written, with their defaults.
    const json attrs = c.at("textDocument/completion", uri, 1, 22)["result"];
    const auto names = labels(attrs);
    EXPECT_TRUE(has(names, "titlelen"));
    EXPECT_FALSE(has(names, "row"));
    for (const auto& i : attrs)
        if (i["label"] == "titlelen") {
            EXPECT_EQ(i["textEdit"]["newText"], "titlelen='30'");
        }

    struct Case {
        int line, character;
        std::string want, wantNot;
    };
    // The probes are: column 31 between orderby's empty quotes, column 41 after "h," in flag,
    // column 51 inside the field name of "[field:title/]", column 17 after "cfg_", column 28 after
    // "{dede:arc" or after "cn_s", and column 37 after "{/dede:".
    const Case cases[] = {
        {1, 31, "hot", ""},  // orderby=''
        {1, 41, "c", "h"},   // flag='h,': letters not yet given
        {1, 51, "title", "webname" /* a flink field */},
        {2, 17, "cfg_webname", ""},
        {2, 28, "arclist", ""},    // {dede:arc
        {2, 28, "hotart", ""},     // aliases too
        {3, 28, "cn_substr", ""},  // function='cn_s'
        {3, 37, "arclist", ""},    // {/dede: closes the open loop
    };
    for (const auto& k : cases) {
        const auto got = labels(c.at("textDocument/completion", uri, k.line, k.character)["result"]);
        EXPECT_TRUE(has(got, k.want)) << k.line << ":" << k.character << " " << k.want;
        if (!k.wantNot.empty()) {
            EXPECT_FALSE(has(got, k.wantNot)) << k.line << ":" << k.character << " " << k.wantNot;
        }
    }
    // The catalogue's entries come as snippets under their Chinese labels.
    EXPECT_TRUE(has(labels(c.at("textDocument/completion", uri, 2, 28)["result"]), "网站名称"));

    // An older build chosen in the editor's settings: what it lacks is not offered.
    EXPECT_TRUE(has(names, "notypeid"));
    c.notify("workspace/didChangeConfiguration", {{"settings", {{"dedecms", "5.7"}}}});
    EXPECT_FALSE(has(labels(c.at("textDocument/completion", uri, 1, 22)["result"]), "notypeid"));
    // Empty settings restore the default version for the queries below.
    c.notify("workspace/didChangeConfiguration", {{"settings", json::object()}});

    const json h = c.at("textDocument/hover", uri, 1, 9)["result"];
    const std::string hv = h["contents"]["value"];
    EXPECT_NE(hv.find("文档列表"), std::string::npos) << hv;
    EXPECT_NE(hv.find("titlelen"), std::string::npos);
    EXPECT_NE(hv.find("V5.7.8x"), std::string::npos);  // notypeid is read from 5.7.8x on
    // Column 15 falls inside "row", so this hover is for the attribute and shows its default of
    // 10.
    const json ha = c.at("textDocument/hover", uri, 1, 15)["result"];
    EXPECT_NE(ha["contents"]["value"].get<std::string>().find("默认值：10"), std::string::npos) << ha.dump();

    // Column 27 falls inside "head.htm" in the include tag. It resolves to the file of that name
    // in the same folder.
    const json def = c.at("textDocument/definition", uri, 0, 27)["result"];
    EXPECT_EQ(def["uri"], pathToUri(dir.path / "templets/default/head.htm"));
    // Column 3 is inside the "dede" of a loop tag, which points to no file.
    EXPECT_TRUE(c.at("textDocument/definition", uri, 1, 3)["result"].is_null());

    const json symbols =
        c.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_GE(symbols.size(), 2u);
    // Entry 0 is the include tag. The arclist loop comes next, with its field tag nested as a
    // child.
    EXPECT_EQ(symbols[1]["name"], "{dede:arclist}");
    ASSERT_EQ(symbols[1]["children"].size(), 1u);
    EXPECT_EQ(symbols[1]["children"][0]["name"], "[field:title]");
}

TEST(LspServer, SiteRulesSettingsAndDisableComments) {
    TempFolder dir;
    writeFile(dir.path / "templets/default/head.htm", "");
    const auto file = dir.path / "templets/default/index.htm";
    const std::string text =
        "{dede:include filename='nohead.htm'/}\n"
        "<!-- tavrin-disable-next-line unknown-attr -->\n"
        "{dede:arclist tittlelen='1'/}{dede:arclist tittlelen='1'/}\n"
        "{dede:arclist tittlelen='1' function='ClearHtml(@me)'/}\n";
    writeFile(file, text);
    Client c;
    const std::string uri = pathToUri(file);
    c.open(uri, text);
    json d = c.diagnostics(uri);
    ASSERT_EQ(d.size(), 3u) << d.dump();
    EXPECT_EQ(d[0]["code"], "missing-include");
    EXPECT_EQ(d[1]["code"], "unknown-attr");
    EXPECT_EQ(d[1]["range"]["start"]["line"], 3);
    EXPECT_EQ(d[2]["code"], "unknown-function");

    // Editor settings switch rules off; the settings file and the command line come first.
    c.notify("workspace/didChangeConfiguration",
             {{"settings", {{"tavrin", {{"disable", {"missing-include"}}}}}}});
    d = c.diagnostics(uri);
    // The editor setting drops the missing-include finding, which leaves the unknown attribute and
    // the unknown function.
    ASSERT_EQ(d.size(), 2u) << d.dump();

    // One fix per finding: the near attribute name, and Html2Text for ClearHtml.
    const json actions = c.request("textDocument/codeAction", {{"textDocument", {{"uri", uri}}},
                                                               {"range", d[0]["range"]},
                                                               {"context", {{"diagnostics", d}}}})["result"];
    ASSERT_EQ(actions.size(), 2u) << actions.dump();
    EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["newText"], "titlelen");
    EXPECT_EQ(actions[1]["edit"]["changes"][uri][0]["newText"], "Html2Text");
    EXPECT_EQ(actions[1]["edit"]["changes"][uri][0]["range"]["start"],
              (json{{"line", 3}, {"character", 38}}));

    // An unknown key in the settings is reported to the user with a message.
    c.notify("workspace/didChangeConfiguration", {{"settings", {{"tavrin", {{"bogus", 1}}}}}});
    EXPECT_EQ(c.inbox().back()["method"], "window/showMessage");
}

// The program's own choice of DedeCMS version applies where the editor names none, and yields to it.
TEST(LspServer, ProgramSettingsComeBelowTheEditors) {
    ServerOptions options;
    options.program.dedecms = "5.7sp2";
    // The program's own setting names 5.7sp2, which does not have notypeid, so the attribute is
    // reported.
    Client c({}, options);
    const std::string uri = "file:///nowhere/v.htm";
    c.open(uri, "{dede:arclist notypeid='3'}[field:title/]{/dede:arclist}");
    json d = c.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u) << d.dump();
    EXPECT_EQ(d[0]["code"], "not-in-version");
    // The editor's version overrides the program's, and notypeid is accepted again.
    c.notify("workspace/didChangeConfiguration", {{"settings", {{"tavrin", {{"dedecms", "5.7.8x"}}}}}});
    d = c.diagnostics(uri);
    EXPECT_TRUE(d.empty()) << d.dump();
}

// Read from the program's files, they are read once, after the answer to initialize: a start touches no file.
TEST(LspServer, ProgramSettingsAreReadWhenTheFirstDocumentIsChecked) {
    int reads = 0;
    ServerOptions options;
    // Every call of the loader is counted, so the test can tell when and how often settings are
    // read.
    options.loadProgram = [&reads] {
        ++reads;
        dedecms::CheckSettings s;
        s.dedecms = "5.7sp2";
        return s;
    };
    Client c({}, options);
    EXPECT_TRUE(c.init().contains("result"));
    // Answering initialize must not read the program's settings.
    EXPECT_EQ(reads, 0);
    const std::string uri = "file:///nowhere/v.htm";
    c.open(uri, "{dede:arclist notypeid='3'}[field:title/]{/dede:arclist}");
    json d = c.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u) << d.dump();
    EXPECT_EQ(d[0]["code"], "not-in-version");
    c.open("file:///nowhere/w.htm", "{dede:arclist notypeid='3'}[field:title/]{/dede:arclist}");
    EXPECT_EQ(c.diagnostics("file:///nowhere/w.htm").size(), 1u);
    // Two documents were checked, yet the settings were read only once.
    EXPECT_EQ(reads, 1);
}

// Nothing a client sends makes the server throw, stop or hang; requests always get an answer.
TEST(LspServer, BadInputGetsAnswers) {
    Client c;
    const std::string uri = "file:///nowhere/b.htm";
    c.open(uri, "abc");
    const std::string bodies[] = {
        "{",
        "[]",
        "42",
        R"({"jsonrpc":"2.0","id":{},"method":"x"})",
        R"({"jsonrpc":"2.0","id":7})",
        R"({"jsonrpc":"2.0","id":8,"method":"no/such"})",
        R"({"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{"uri":")" + uri +
            R"("},"position":{"line":99,"character":0}}})",
        R"({"jsonrpc":"2.0","id":10,"method":"textDocument/hover","params":{"textDocument":{"uri":")" + uri +
            R"("},"position":{"line":-1,"character":"a"}}})",
        R"({"jsonrpc":"2.0","id":11,"method":"textDocument/completion","params":[]})",
        R"({"jsonrpc":"2.0","id":12,"method":"textDocument/codeAction","params":{"textDocument":{"uri":")" +
            uri +
            R"("},"context":{"diagnostics":[{"code":"no-end","range":{"start":{"line":0,"character":2}}}]}}})",
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri +
            R"("},"contentChanges":[{"text":5}]}})",
    };
    for (const auto& b : bodies) {
        const std::size_t before = c.inbox().size();
        c.sendRaw(b);
        // A body with an id, or one too short to be a valid object ("{", "[]", "42"), must produce
        // some reply. Notifications such as the malformed didChange need none.
        if (b.find("\"id\":") != std::string::npos || b.size() < 4) {
            EXPECT_GT(c.inbox().size(), before) << b;
        }
    }
    // Every reply that carries no result must carry an error.
    for (const auto& m : c.inbox())
        if (m.contains("id") && !m.contains("result")) {
            EXPECT_TRUE(m.contains("error")) << m.dump();
        }

    // Over the size limit: refused with a message, never checked.
    ServerOptions small;
    small.maxDocumentBytes = 10;
    Client s({}, small);
    // Eleven bytes is one over the limit of 10, so the document is refused before any check.
    s.open("file:///nowhere/big.htm", std::string(11, 'x'));
    EXPECT_EQ(s.inbox().back()["method"], "window/showMessage");
    // A refused document is never checked, so no diagnostics are published for it.
    EXPECT_TRUE(s.diagnostics("file:///nowhere/big.htm").is_null());

    // Shutdown, then exit: status 0; requests after shutdown are refused.
    EXPECT_TRUE(c.request("shutdown", nullptr).contains("result"));
    // After shutdown, requests are answered with an error.
    EXPECT_TRUE(c.request("textDocument/hover", json::object()).contains("error"));
    c.notify("exit", nullptr);
    // An exit that comes after shutdown finishes the server with status 0.
    EXPECT_TRUE(c.server().finished());
    EXPECT_EQ(c.server().exitCode(), 0);
}

}  // namespace
}  // namespace tavrin::lsp
