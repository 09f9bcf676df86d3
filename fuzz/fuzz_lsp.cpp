// The language server on any input: the framing of a byte stream, and every handler on any document and
// any position, change or parameters. Every request gets exactly one answer and every output is JSON.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_input.h"
#include "lsp/framing.h"
#include "lsp/server.h"

using namespace tavrin::lsp;
using nlohmann::json;

namespace {

// The request is picked by (what / 8) modulo the number of names here.
constexpr const char* kRequests[] = {"textDocument/completion",   "textDocument/hover",
                                     "textDocument/definition",   "textDocument/documentSymbol",
                                     "textDocument/foldingRange", "textDocument/codeAction"};

// Counts the answers to requests and checks that each output is a JSON object.
std::size_t drain(Server& server) {
    // Parsing without exceptions yields a discarded value on bad text, which is not an object, so
    // the check traps. Only messages with an id are counted, so notifications such as diagnostics
    // add nothing.
    std::size_t answers = 0;
    for (const auto& body : server.takeOutput()) {
        const json m = json::parse(body, nullptr, false);
        FUZZ_CHECK(m.is_object());
        if (m.contains("id")) ++answers;
    }
    return answers;
}

// The initialize request has id 0, and the encoding byte modulo 3 picks the position encoding
// offered. Its answer stays in the output until the next drain.
void initialize(Server& server, unsigned encoding) {
    static const char* names[] = {"utf-16", "utf-8", "utf-32"};
    server.handle(
        json{{"jsonrpc", "2.0"},
             {"id", 0},
             {"method", "initialize"},
             {"params", {{"capabilities", {{"general", {{"positionEncodings", {names[encoding % 3]}}}}}}}}}
            .dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned mode = in.byte();
    Server server;
    if (mode % 2 == 0) {
        // A byte stream cut into reads of the sizes the input gives.
        MessageReader reader(1 << 16);
        std::string_view rest = in.rest();
        unsigned step = 1;
        while (!rest.empty()) {
            // Read sizes run from 1 to 97. The first step gives 1 + 37 = 38 bytes, and step then
            // grows by the next unread byte, so the input shapes where messages are cut.
            const std::size_t n = std::min<std::size_t>(rest.size(), 1 + (step * 37) % 97);
            reader.feed(rest.substr(0, n));
            rest.remove_prefix(n);
            step += static_cast<unsigned char>(rest.empty() ? 0 : rest[0]);
            while (auto item = reader.next()) {
                if (item->fault)
                    server.framingFault(item->text);
                else
                    server.handle(item->text);
            }
            // The bytes the reader holds back must never exceed its limit plus 8192.
            FUZZ_CHECK(reader.pending() <= (1u << 16) + 8192);
        }
        // Diagnostics waiting to be sent are flushed so that drain checks them too.
        server.publishPending();
        drain(server);
        return 0;
    }
    initialize(server, in.byte());
    const std::string uri = "file:///nowhere/fuzz.htm";
    std::string text(in.piece());
    server.handle(json{{"jsonrpc", "2.0"},
                       {"method", "textDocument/didOpen"},
                       {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}}
                      .dump(-1, ' ', false, json::error_handler_t::replace));
    server.publishPending();
    drain(server);
    int id = 1;
    while (!in.empty()) {
        const unsigned what = in.byte();
        const json position = {{"line", in.byte() % 8}, {"character", in.byte() % 64}};
        const json doc = {{"uri", uri}};
        if (what % 8 == 7) {
            // An edit: a range (perhaps past the end) replaced by a piece of the input.
            const json end = {{"line", in.byte() % 8}, {"character", in.byte() % 64}};
            server.handle(json{{"jsonrpc", "2.0"},
                               {"method", "textDocument/didChange"},
                               {"params",
                                {{"textDocument", {{"uri", uri}, {"version", id}}},
                                 {"contentChanges",
                                  {{{"range", {{"start", position}, {"end", end}}},
                                    {"text", std::string(in.piece('\x01'))}}}}}}}
                              .dump(-1, ' ', false, json::error_handler_t::replace));
            server.publishPending();
            drain(server);
            continue;
        }
        json params = {{"textDocument", doc}, {"position", position}};
        // The input text is parsed as the whole parameters. If it is not JSON, the discarded value
        // makes the request go out without params.
        if (what % 8 == 6) params = json::parse(in.piece('\x01'), nullptr, false);  // any parameters at all
        const char* method = kRequests[(what / 8) % std::size(kRequests)];
        // A code action gets a range and one diagnostic at the position. The low bit of what
        // chooses between the two codes.
        if (std::string_view(method) == "textDocument/codeAction" && what % 8 != 6) {
            server.publishPending();
            params["range"] = {{"start", position}, {"end", position}};
            params["context"] = {{"diagnostics",
                                  {{{"range", {{"start", position}, {"end", position}}},
                                    {"code", what % 2 ? "unknown-attr" : "no-end"},
                                    {"source", "tavrin"},
                                    {"message", "是不是 row？"}}}}};
        }
        json msg = {{"jsonrpc", "2.0"}, {"id", id++}, {"method", method}};
        if (!params.is_discarded()) msg["params"] = params;
        server.handle(msg.dump(-1, ' ', false, json::error_handler_t::replace));
        // Exactly one answer is required for each request. Draining also empties the output, so
        // each count covers only this request.
        FUZZ_CHECK(drain(server) == 1);
    }
    return 0;
}
