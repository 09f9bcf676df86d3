// `lint` and the language server report the same findings for the same file: the test data's real
// templates, as UTF-8 and as GBK, as they are and with faults added, inside a site (so missing-include
// counts) with a settings file that switches one rule off.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "cli/verbs.h"
#include "lsp/server.h"
#include "support/files.h"
#include "text/codec.h"

namespace tavrin::lsp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// rule, line, column (both 1-based, in characters), severity, message
using Found = std::tuple<std::string, std::size_t, std::size_t, std::string, std::string>;

std::vector<Found> byLint(const fs::path& file) {
    std::istringstream in;
    std::ostringstream out, err;
    CliContext ctx{in, out, err, {}};
    cli::runLintVerb({"--json", file.string()}, ctx);
    std::vector<Found> found;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const json j = json::parse(line);
        found.emplace_back(j["rule"], j["line"], j["column"], j["severity"], j["message"]);
    }
    return found;
}

std::vector<Found> byServer(const fs::path& file) {
    Server server;
    const auto send = [&](json body) { server.handle(body.dump()); };
    // Code points as the position unit: the same count as lint's columns.
    send({{"jsonrpc", "2.0"},
          {"id", 1},
          {"method", "initialize"},
          {"params", {{"capabilities", {{"general", {{"positionEncodings", {"utf-32"}}}}}}}}});
    std::string bytes = readFile(file);
    // The editor shows the characters: GBK is decoded, a byte order mark is not part of the text.
    if (!text::isValidUtf8(bytes)) bytes = text::gb18030ToUtf8Lossy(bytes);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    const std::string uri = pathToUri(file);
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument", {{"uri", uri}, {"languageId", "html"}, {"version", 1}, {"text", bytes}}}}}});
    server.publishPending();
    std::vector<Found> found;
    for (const auto& body : server.takeOutput()) {
        const json m = json::parse(body);
        if (m.value("method", "") != "textDocument/publishDiagnostics") continue;
        for (const auto& d : m["params"]["diagnostics"])
            found.emplace_back(d["code"], d["range"]["start"]["line"].get<std::size_t>() + 1,
                               d["range"]["start"]["character"].get<std::size_t>() + 1,
                               d["severity"] == 1 ? "error" : "warning", d["message"]);
    }
    return found;
}

TEST(LintLspParity, SameFindingsOnTheTestTemplates) {
    TempFolder site;
    const fs::path data = fs::path(TAVRIN_TEST_DATA) / "dedecms/templates";
    const std::string faults =
        "\n<p>中文</p>{dede:include filename='nothere.htm'/}{dede:list row='3'}{/dede:list}\n"
        "{dede:arclist tittlelen='3' row='2'}[field:title/]\n{dede:field.title/}\n"
        "<!-- tavrin-disable-next-line stray-close -->\n{/dede:channel}\n"
        "{dede:channel type='top' row=8'}";
    writeFile(site.path / "gbk/.tavrin.json", R"({"disable": ["dead-attr"]})");
    std::size_t files = 0, findings = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string original = readFile(entry.path());
        const std::string name = entry.path().filename().string();
        for (const auto& [folder, text] : {std::pair{"utf8", original}, std::pair{"utf8", original + faults},
                                           std::pair{"gbk", original + faults}}) {
            const std::string bytes = std::string(folder) == "gbk" ? *text::utf8ToGb18030(text) : text;
            const fs::path file = site.path / folder / "templets/default" / (std::to_string(files) + name);
            writeFile(file, bytes);
            const auto lint = byLint(file);
            EXPECT_EQ(lint, byServer(file)) << file;
            findings += lint.size();
            ++files;
        }
    }
    EXPECT_EQ(files, 15u);
    EXPECT_GE(findings, 5 * 2 * 5u);  // the five faults are found in every faulty copy
}

}  // namespace
}  // namespace tavrin::lsp
