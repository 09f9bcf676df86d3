#pragma once
// Database dumps of a DedeCMS site, moved from the site's encoding to UTF-8 as a stream: mysqldump's output
// (in whatever connection encoding it was made) and DedeCMS's own backup files. Memory stays the same for
// any size of dump: one statement's head and one string value at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "site/site_encoding.h"
#include "text/atomic_file.h"

namespace tavrin::site {

// What a table's CREATE TABLE says about its columns, shared by the files of one backup (DedeCMS writes the
// structure and the rows into separate files).
struct ColumnInfo {
    std::string name;     // lower case
    std::string charset;  // lower case: gbk, big5, latin1, utf8, ...; empty for columns without text
    bool binary = false;  // blob or binary: bytes, never text
};
struct TableInfo {
    std::vector<ColumnInfo> columns;
};
using TableMap = std::map<std::string, TableInfo>;  // by table name as written, without quotes

// DedeCMS restores one line at a time and reads at most this many bytes of a line.
inline constexpr std::size_t kDedeLineLimit = 512 * 1024;
// MyISAM's longest key in bytes.
inline constexpr std::size_t kMyIsamKeyLimit = 1000;

struct DumpOptions {
    SiteEncoding site = SiteEncoding::Gbk;
    // DedeCMS's own backup: values escaped with addslashes byte by byte, written back the same way.
    bool dedeBackup = false;
    // Check a converted dump instead of converting: every text is UTF-8, every serialized value reads with
    // UTF-8 lengths. Nothing is written.
    bool verify = false;
    // Bytes read from the file at a time. Only tests change it, to cut statements and values at every place.
    std::size_t readSize = 1 << 20;
};

struct DumpResult {
    std::string error;       // the dump cannot be converted (read error, truncation, unknown encoding)
    std::string connection;  // the SET NAMES found, lower case; empty when none
    std::uint64_t bytesIn = 0, bytesOut = 0;
    std::size_t statements = 0, createTables = 0, inserts = 0, values = 0;
    std::size_t serializedRecounted = 0;
    std::vector<std::string> notes;     // values converted as text and why, latin1 columns, invalid bytes
    std::vector<std::string> problems;  // reported before writing: keys too long, lines over the limit
    bool ok() const { return error.empty(); }
};

// Converts (or with `sink` null only reads through, as the plan does) the dump `in`. `tables` gathers the
// CREATE TABLE statements read and supplies those of earlier files.
DumpResult convertDump(const std::filesystem::path& in, text::AtomicFile* sink, const DumpOptions& options,
                       TableMap& tables);

// Whether a file looks like one of DedeCMS's backup files (its folder's name or its first statement).
bool looksLikeDedeBackup(const std::filesystem::path& path);

}  // namespace tavrin::site
