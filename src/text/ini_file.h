#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace tavrin::text {

// A settings file in the Windows profile format ("[section]" lines and "key=value" lines), read the way
// Windows reads it: section and key names compare without regard to ASCII case, names and values are
// trimmed, one pair of quotes around a value is dropped, and the first section of a name and the first key
// of a name within it win. Lines starting with ';' are comments.
class IniFile {
public:
    IniFile() = default;

    // Reads the file as UTF-8, or as GB18030 (GBK) when most of its non-ASCII lines are not valid UTF-8.
    // In a UTF-8 file a stray non-UTF-8 byte run is read as GB18030 where it stands, so one bad line costs
    // no other. A missing or unreadable file gives an empty IniFile, so every lookup takes its default.
    static IniFile load(const std::filesystem::path& path);
    // The same from bytes already in memory.
    static IniFile parse(std::string_view bytes);

    // Whether load() found and read the file.
    bool fileRead() const { return m_fileRead; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The value's leading number (0 when it has none); `defaultValue` when the key is missing or empty.
    int intValue(std::string_view section, std::string_view key, int defaultValue) const;

    // One key to write.
    struct Entry {
        std::string section, key, value;
        // Written only where the file has no such key: a default must not replace what is stored.
        bool onlyIfMissing = false;
    };

    // Sets keys and keeps every other line of the file as it is: replaces a key's line, or adds the key at
    // the end of its section, or adds the section at the end of the file, or creates the file (not its
    // folder). The file is written as UTF-8 with its own line ending style (CR LF for a new file), through a
    // temporary file in the same folder that is renamed over it, so a reader sees the old file or the new
    // one and a failure never leaves half a file.
    //
    // Writers take turns: each holds an advisory lock on "<file>.lock" beside the file while it reads the
    // file, applies its own keys and replaces it, so two programs writing different keys at once both keep
    // theirs. The lock file goes when the write is done. Several keys are one read and one write.
    //
    // Values are written as given; one that is not valid UTF-8 or holds CR or LF is refused and the file
    // left alone, as is a section or key name that could not be read back. A failure names the file and the
    // cause.
    static Status writeValues(const std::filesystem::path& path, const std::vector<Entry>& entries);
    static Status writeValue(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view value);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };

    const Section* findSection(std::string_view name) const;

    std::vector<Section> m_sections;
    bool m_fileRead = false;
};

}  // namespace tavrin::text
