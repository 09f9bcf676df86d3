#pragma once
// Moves a whole DedeCMS site from GBK or BIG5 to UTF-8: a plan first (what each file and dump will become,
// and what needs the user's attention), then the run, which writes into a new folder beside the output and
// puts everything in place only when all of it was written. The source is only read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "site/dump_convert.h"
#include "site/site_encoding.h"
#include "site/site_text.h"
#include "text/result.h"

namespace tavrin::site {

struct SiteOptions {
    SiteEncoding encoding = SiteEncoding::Gbk;
    std::filesystem::path site, out;
    std::vector<std::filesystem::path> dumps;  // mysqldump files or DedeCMS backup files
    bool scaleLengths = true;
};

enum class FileKind {
    Transcode,    // text in the site's encoding
    Ascii,        // text with nothing but ASCII: declarations only
    AlreadyUtf8,  // text that is UTF-8 already: declarations only
    Invalid,      // not valid in the site's encoding: copied unchanged
    Binary,       // copied byte for byte
    Cache,        // left out: DedeCMS rebuilds it
    Backup,       // one of DedeCMS's backup files: converted as a dump beside the output
    Link,         // a symbolic link, made again as it is
};

// What identified a source file when the plan read it: a file that no longer matches is read again.
struct SourceStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const SourceStamp&) const = default;
};

struct FileEntry {
    std::filesystem::path relative;
    FileKind kind = FileKind::Binary;
    std::size_t badOffset = 0;  // Invalid: the first byte that is not valid
    std::vector<TextChange> declarations, lengths;
    bool serializedFailed = false;  // a serialized setting that did not read (converted as text)
    std::uint64_t size = 0;
    // The plan's result for a text file, kept for the run while the plan's memory allows (so each file is
    // read and converted once), and the source as it was then. After a run, a file that still holds it
    // was written from it, so the check after the run reads it here instead of from the disk.
    std::optional<std::string> converted;
    SourceStamp stamp;
    // A template whose result is kept: the tags its source registers, for that check.
    std::vector<std::string> sourceTags;
};

struct DumpEntry {
    std::filesystem::path in, out;
    bool dedeBackup = false;
    DumpResult result;  // of the plan's reading; of the run after it
};

struct SitePlan {
    SiteOptions options;
    std::string error;                  // nothing can be done: the message
    std::filesystem::path out, report;  // absolute
    std::vector<FileEntry> files;
    std::vector<std::filesystem::path> folders;  // relative, parents first
    std::vector<DumpEntry> dumps;
    std::vector<std::string> problems;  // keys that will not fit, lines too long for DedeCMS's restore
    std::uint64_t bytes = 0;
    std::size_t count(FileKind kind) const;
    bool ok() const { return error.empty(); }
};

// Progress: what is being done and how far (done of total, in bytes).
using SiteProgress = std::function<void(const std::string& what, std::uint64_t done, std::uint64_t total)>;

// Reads the site and the dumps and says what the run would do; writes nothing.
SitePlan planSiteConversion(const SiteOptions& options, const SiteProgress& progress = {});

// Writes the plan out: the site's files into the output folder, the converted dumps and the report beside
// it. On failure everything written so far is removed (nothing is left at the output's places).
text::Status runSiteConversion(SitePlan& plan, const SiteProgress& progress = {});

// The plan as the user reads it before anything is written.
std::string planText(const SitePlan& plan);

// The report file beside `out`.
std::filesystem::path reportPathFor(const std::filesystem::path& out);

struct VerifyResult {
    std::string error;                  // the check could not run
    std::vector<std::string> problems;  // each finding, with file and line
    std::size_t files = 0, templates = 0, dumps = 0, serialized = 0;
    bool ok() const { return error.empty() && problems.empty(); }
};

// Checks a converted site through its report: every text file valid UTF-8 without a legacy declaration,
// every serialized value readable, every template's tags registered as in the source, lengths aside.
VerifyResult verifySite(const std::filesystem::path& out, const SiteProgress& progress = {});

// The same checks right after a successful run of `plan`: a text file the run wrote from what the plan
// kept is checked in those bytes (the very bytes written, from a source that had not changed since it
// was read); the other text files and every converted dump are read back from the output.
VerifyResult verifyConversion(const SitePlan& plan, const SiteProgress& progress = {});

}  // namespace tavrin::site
