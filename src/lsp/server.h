#pragma once
// The language server for DedeCMS templates: takes the bodies of the client's messages one at a time and
// produces the bodies of its answers and notifications. The transport (stdio_server.h) frames them.
// Diagnostics of changed documents are computed when the transport has no further message waiting
// (publishPending), so a burst of changes is checked once, on its last text.

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dedecms/site_check.h"
#include "lsp/document.h"

namespace tavrin::lsp {

struct ServerOptions {
    dedecms::CheckSettings commandLine;  // wins over every other source of settings
    dedecms::CheckSettings program;      // the program's own settings: below the editor's, above the defaults
    // Where the program's own settings come from when they are read from its files: called once, when a
    // document is first checked or completed, so a start answers `initialize` before reading any file.
    // What it returns replaces `program`.
    std::function<dedecms::CheckSettings()> loadProgram;
    std::size_t maxDocumentBytes = 16 * 1024 * 1024;
};

class Server {
public:
    explicit Server(ServerOptions options = {});

    // One message body (JSON text). Never throws.
    void handle(std::string_view body);
    // The transport could not read a message (bad framing, too long): told to the client.
    void framingFault(std::string_view what);

    bool hasPending() const { return !m_pending.empty(); }
    void publishPending();

    // Bodies to send, in order; the list is emptied.
    std::vector<std::string> takeOutput();

    bool finished() const { return m_finished; }
    int exitCode() const { return m_shutdown ? 0 : 1; }
    PositionEncoding positionEncoding() const { return m_enc; }

    // Time the last check took (parse and check of one document), for the benchmark.
    double lastCheckMicroseconds() const { return m_lastCheckUs; }

private:
    struct Doc {
        Document doc;
        long long version = 0;
        std::filesystem::path path;  // empty for a document that is no file
        std::optional<dedecms::Encoding> diskEncoding;
        dedecms::CheckSettings fileSettings;  // from .tavrin.json
        std::string settingsError;            // told once when the file is bad
    };

    void request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
    void notification(const std::string& method, const nlohmann::json& params);
    void reply(const nlohmann::json& id, nlohmann::json result);
    void replyError(const nlohmann::json& id, int code, const std::string& message);
    void send(const nlohmann::json& message);
    void showMessage(int type, const std::string& text);

    nlohmann::json initialize(const nlohmann::json& params);
    void didOpen(const nlohmann::json& params);
    void didChange(const nlohmann::json& params);
    void didClose(const nlohmann::json& params);
    void readEditorSettings(const nlohmann::json& settings);
    void loadFileSettings(Doc& d);

    Doc* docFor(const nlohmann::json& params);
    std::optional<std::size_t> offsetOf(const Doc& d, const nlohmann::json& position) const;
    nlohmann::json positionJson(const Doc& d, std::size_t offset) const;
    nlohmann::json rangeJson(const Doc& d, std::size_t begin, std::size_t end) const;

    dedecms::CheckSettings settingsOf(const Doc& d) const;
    dedecms::SiteContext siteOf(const Doc& d) const;
    nlohmann::json diagnostics(const std::string& uri, Doc& d);

    nlohmann::json completion(const Doc& d, std::size_t offset) const;
    nlohmann::json hover(const Doc& d, std::size_t offset) const;
    nlohmann::json definition(const Doc& d, std::size_t offset) const;
    nlohmann::json documentSymbols(const Doc& d) const;
    nlohmann::json foldingRanges(const Doc& d) const;
    nlohmann::json codeActions(const std::string& uri, const Doc& d, const nlohmann::json& params) const;

    ServerOptions m_options;
    // The program's own settings, once m_options.loadProgram has run (or m_options.program without one).
    mutable std::optional<dedecms::CheckSettings> m_program;
    PositionEncoding m_enc = PositionEncoding::Utf16;
    bool m_initialized = false, m_shutdown = false, m_finished = false;
    bool m_markdown = false, m_snippets = false, m_related = true;
    bool m_traceVerbose = false;  // $/logTrace with each check's time
    dedecms::CheckSettings m_editorSettings;
    std::vector<std::filesystem::path> m_folders;
    std::map<std::string, Doc> m_docs;
    std::set<std::string> m_pending;
    std::vector<std::string> m_out;
    double m_lastCheckUs = 0;
};

// file:// addresses and paths; a URI of another scheme gives an empty path.
std::filesystem::path uriToPath(std::string_view uri);
std::string pathToUri(const std::filesystem::path& path);

}  // namespace tavrin::lsp
