/*
 * Plans, runs and checks the move of a whole DedeCMS site and its database dumps from GBK or BIG5
 * to UTF-8. planSiteConversion checks the folders and lists the site. It then reads every text
 * file and dump once, through the same converters the run uses, and keeps converted text up to a
 * budget. runSiteConversion builds the output in a hidden staging folder beside the target and
 * reuses kept text where a file's stamp is unchanged. It then renames the dumps and the site into
 * place without replacing anything, undoes those renames on failure, and writes the report last.
 * verifyConversion and verifySite read the results back; verifySite rebuilds what it needs from
 * the report's tab-separated lines.
 */
#include "site/site_convert.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "dedecms/template_reader.h"
#include "site/php_serialized.h"
#include "text/atomic_file.h"
#include "text/codec.h"
#include "text/system_error.h"
#include "texttools/transcode.h"

namespace tavrin::site {

namespace fs = std::filesystem;

namespace {

// Lower-case extensions of the files treated as text; every other regular file is copied byte for
// byte.
constexpr std::string_view kTextExtensions[] = {".htm", ".html", ".shtml", ".php", ".inc",  ".txt",
                                                ".xml", ".js",   ".css",   ".tpl", ".json", ".wml"};
// Compared with generic_string, so the path always uses forward slashes.
constexpr const char* kSafeConfig = "data/safe/inc_safe_config.php";
// Converted text the plan keeps for the run, in bytes; files beyond it are read again by the run.
constexpr std::uint64_t kPlanKeepBudget = 64 << 20;

std::string lowerExtension(const fs::path& p) {
    std::string e = p.extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool isTextFile(const fs::path& p) {
    const std::string e = lowerExtension(p);
    return std::find(std::begin(kTextExtensions), std::end(kTextExtensions), e) != std::end(kTextExtensions);
}

bool isTemplate(const fs::path& p) {
    const std::string e = lowerExtension(p);
    return e == ".htm" || e == ".html" || e == ".shtml";
}

// True only for paths strictly inside `folder`: "data/cachex" fails the '/' test, and "data/cache"
// itself fails the size test.
bool under(const fs::path& rel, std::string_view folder) {
    const std::string s = rel.generic_string();
    return s.size() > folder.size() && s.compare(0, folder.size(), folder) == 0 && s[folder.size()] == '/';
}

// Matches the cache folders themselves and anything below them.
bool isCache(const fs::path& rel) {
    const std::string s = rel.generic_string();
    return s == "data/tplcache" || s == "data/cache" || under(rel, "data/tplcache") ||
           under(rel, "data/cache");
}

// Only .txt files directly inside data/backupdata count; deeper files are copied like any other.
bool isBackupFile(const fs::path& rel) {
    return rel.parent_path().generic_string() == "data/backupdata" && lowerExtension(rel) == ".txt";
}

std::string errnoText(const std::string& what, const fs::path& path) {
    // Reads errno, so it must be called before any other call can change it.
    return what + " " + path.string() + ": " + text::systemErrorText(errno);
}

bool hasHighBytes(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The registered tags of a template, lengths aside, one line each.
std::vector<std::string> tagSignature(std::string_view text) {
    // Replaces the length argument of cn_substr or cn_substrr with '#', so cn_substr(@me,30) and
    // cn_substr(@me,42) give the same signature after lengths are scaled.
    static const std::regex substr("(cn_substrr?\\s*\\(\\s*[^,()]*,\\s*)\\d+", std::regex::icase);
    std::vector<std::string> out;
    auto add = [&](const dedecms::Tag& t, const char* space) {
        std::string line = std::string(space) + ":" + std::string(t.name);
        for (const dedecms::Attribute& a : t.attrs) {
            // Length attributes are left out, so scaled lengths are not seen as a changed tag.
            if (a.name == "titlelen" || a.name == "titlelength" || a.name == "infolen" ||
                a.name == "infolength")
                continue;
            // A caseless search for cn_substr comes first, so the regex runs only on values that
            // contain it.
            static const std::vector<std::string_view> kSubstr = {"cn_substr"};
            const std::string value(a.value);
            line += " " + std::string(a.name) + "=" +
                    (findAnyCaseless(value, kSubstr) == std::string_view::npos
                         ? value
                         : std::regex_replace(value, substr, "$1#"));
        }
        out.push_back(std::move(line));
    };
    const dedecms::ReadResult top = dedecms::readTags(text);
    for (const dedecms::Tag& t : top.tags) {
        add(t, "dede");
        // A tag closed by its own end tag has its inner text read again for field tags.
        if (t.endedBy == dedecms::TagEnd::CloseTag) {
            const dedecms::ReadResult inner =
                dedecms::readTags(dedecms::innerText(text, t), dedecms::kFieldSyntax);
            for (const dedecms::Tag& f : inner.tags) add(f, "field");
        }
    }
    // A reading that stopped early adds where it stopped, so an early stop also has to match.
    if (top.stop != dedecms::Stop::None) out.push_back("stop:" + std::string(top.stopName));
    return out;
}

// Decides what a text file is and, for those that are converted, what it becomes.
struct TextOutcome {
    FileKind kind = FileKind::Transcode;
    // The offset of the first undecodable byte; set only for Invalid.
    std::size_t badOffset = 0;
    std::string bytes;  // the new content (for Transcode, Ascii, AlreadyUtf8)
    std::vector<TextChange> declarations, lengths;
    // Set when the safe config's serialized FAQs could not be recounted.
    bool serializedFailed = false;
    std::vector<std::string> sourceTags;  // a template's, when asked for
};

TextOutcome convertText(const fs::path& rel, std::string_view source, const SiteOptions& options,
                        bool withSourceTags = false) {
    TextOutcome o;
    std::string utf8;
    // The order decides the kind: no byte at or above 0x80 is Ascii; otherwise valid UTF-8 wins
    // over the site encoding, and only text that is not valid UTF-8 is decoded.
    if (!hasHighBytes(source)) {
        o.kind = FileKind::Ascii;
        utf8 = std::string(source);
    } else if (text::isValidUtf8(source)) {
        o.kind = FileKind::AlreadyUtf8;
        utf8 = std::string(source);
    } else {
        text::ConvertResult r = decodeSite(options.encoding, source);
        if (!r.ok()) {
            o.kind = FileKind::Invalid;
            // An Invalid file returns with no bytes; the run copies it unchanged.
            o.badOffset = *r.badOffset;
            return o;
        }
        utf8 = std::move(r.text);
    }
    // Tags are taken before declarations and lengths are rewritten, so they describe the source.
    if (withSourceTags && isTemplate(rel)) o.sourceTags = tagSignature(utf8);
    utf8 = rewriteDeclarations(utf8, o.declarations);
    // Only text decoded from the site encoding, or pure ASCII, has its template lengths scaled; a
    // file that was already UTF-8 keeps them.
    if (options.scaleLengths && o.kind != FileKind::AlreadyUtf8 && isTemplate(rel))
        utf8 = scaleTemplateLengths(utf8, o.lengths);
    if (rel.generic_string() == kSafeConfig) {
        bool ok = true;
        // With the site encoding the FAQ lengths are recounted from its byte counts; with nullopt,
        // for a file already in UTF-8, they are only checked.
        utf8 = recountSafeFaqs(
            utf8, o.kind == FileKind::AlreadyUtf8 ? std::nullopt : std::optional(options.encoding), ok);
        o.serializedFailed = !ok;
    }
    o.bytes = std::move(utf8);
    return o;
}

std::string dumpOutputName(const fs::path& in) {
    // For example, backup/site.sql becomes site.utf8.sql. Two inputs with the same stem would
    // collide, which the plan rejects.
    return in.stem().string() + ".utf8.sql";
}

bool isStructFile(const fs::path& p) {
    // Structure files are those whose names start with tables_struct.
    return p.filename().string().rfind("tables_struct", 0) == 0;
}

fs::path fullPath(const fs::path& p) {
    std::error_code ec;
    // weakly_canonical resolves links and dot segments in the parts that exist; when it fails, the
    // plain absolute path is used.
    fs::path a = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return a.empty() ? fs::absolute(p, ec) : a;
}

// Compares component by component: /a/b contains /a/b/c and /a/b itself, but not /a/bc.
bool contains(const fs::path& folder, const fs::path& inner) {
    auto f = folder.begin();
    auto i = inner.begin();
    for (; f != folder.end(); ++f, ++i) {
        if (f->empty()) continue;
        if (i == inner.end() || *f != *i) return false;
    }
    return true;
}

// Device, inode, size and both times in nanoseconds: a file that is replaced, resized or written
// after the listing gives a different stamp.
SourceStamp stampOf(const struct stat& st) {
    auto ns = [](const struct timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
    };
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// An open folder, closed with it.
class FolderFd {
public:
    FolderFd() = default;
    explicit FolderFd(int fd) : m_fd(fd) {}
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    ~FolderFd() { reset(); }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

// The folder of the last file asked for, kept open: files are opened and made by name relative to it, so
// each one looks up one name instead of its whole path. Files come in the plan's order, where a folder's
// files are together but for its subfolders' in between, so a folder is opened once and once more after
// each of its subfolders.
class Folders {
public:
    explicit Folders(fs::path root) : m_root(std::move(root)) {}
    // The open folder that holds `relative`, or -1 with errno set.
    int holding(const fs::path& relative) {
        fs::path parent = relative.parent_path();
        // A new folder is opened only when the parent changes; a failed open leaves -1, so the
        // next call tries again.
        if (m_fd.get() < 0 || parent != m_parent) {
            // The previous folder is closed before the next one opens, so each Folders holds at
            // most one descriptor.
            m_fd.reset();
            m_fd.reset(::open((m_root / parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            m_parent = std::move(parent);
        }
        return m_fd.get();
    }

private:
    fs::path m_root, m_parent;
    FolderFd m_fd;
};

// Reads the rest of an open regular file into `bytes`. `sizeHint` (its size when last seen) is a hint: one
// byte more is asked for, so a file read whole ends in one short read, and one that grew meanwhile is read
// on to its end (a regular file reads short only at its end).
bool readOpenFile(int fd, std::uint64_t sizeHint, std::string& bytes) {
    // A 100-byte file gets a 101-byte buffer, and its one read returns 100, which is short, so the
    // loop ends.
    bytes.resize(static_cast<std::size_t>(sizeHint) + 1);
    std::size_t used = 0;
    for (;;) {
        // The buffer is full, so the file has grown: another 64 KiB is added and reading goes on.
        if (used == bytes.size()) bytes.resize(bytes.size() + 65536);
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        used += static_cast<std::size_t>(got);
        // Stops at end of file or at a short read, which ends a regular file.
        if (got == 0 || used < bytes.size()) break;
    }
    bytes.resize(used);
    return true;
}

// Reads the whole file `name` of an open folder (`shown` names it in messages).
std::string readSource(int folder, const fs::path& name, const fs::path& shown, std::uint64_t sizeHint,
                       std::string& bytes) {
    // A folder of -1, left by a failed Folders open, is reported as a failure to open the file.
    const int fd = folder < 0 ? -1 : ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errnoText("无法打开", shown);
    std::string failure;
    if (!readOpenFile(fd, sizeHint, bytes)) failure = errnoText("无法读取", shown);
    ::close(fd);
    return failure;
}

// The mode and times of `st` given to an open file before it is closed.
void keepModeAndTimes(int fd, const struct stat& st) {
    ::fchmod(fd, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
}

void keepModeAndTimes(const fs::path& path, const struct stat& st, bool link) {
    if (!link) ::chmod(path.c_str(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, link ? AT_SYMLINK_NOFOLLOW : 0);
}

// Writes `bytes` as the new file `name` of an open folder (`path` names it in messages), with the mode and
// times of `st`; the staging folder is synced as a whole before it is put in place.
std::string writeNewFile(int folder, const fs::path& name, const fs::path& path, std::string_view bytes,
                         const struct stat& st) {
    const int fd =
        folder < 0 ? -1 : ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errnoText("无法创建", path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string e = text::writeFailureText(path, errno);
            ::close(fd);
            return e;
        }
        done += static_cast<std::size_t>(n);
    }
    // The mode and times are set after the last write; any write after this would move the
    // modification time again.
    keepModeAndTimes(fd, st);
    if (::close(fd) != 0) return text::writeFailureText(path, errno);
    return {};
}

// The file `name` copied byte for byte from one open folder to another (`from` and `to` name it in
// messages), in pieces of `buffer`, with the mode and times of `st`, its stat.
std::string copyBytes(int fromFolder, int toFolder, const fs::path& name, const fs::path& from,
                      const fs::path& to, const struct stat& st, std::vector<char>& buffer) {
    const int in = fromFolder < 0 ? -1 : ::openat(fromFolder, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errnoText("无法读取", from);
    const int out =
        toFolder < 0 ? -1 : ::openat(toFolder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const std::string e = errnoText("无法创建", to);
        ::close(in);
        return e;
    }
    std::string error;
    // One byte more than the size, so a file read whole ends in one short read.
    buffer.resize(
        std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1, 1 << 20));
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errnoText("无法读取", from);
            break;
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = text::writeFailureText(to, errno);
                break;
            }
            done += n;
        }
        if (!error.empty() || static_cast<std::size_t>(got) < buffer.size()) break;  // short: the end
    }
    ::close(in);
    // Times are set only after every write has succeeded.
    if (error.empty()) keepModeAndTimes(out, st);
    if (::close(out) != 0 && error.empty()) error = text::writeFailureText(to, errno);
    return error;
}

// These names are also the first column of the report's file lines, and readReport maps them back
// to kinds.
const char* kindName(FileKind kind) {
    switch (kind) {
        case FileKind::Transcode:
            return "转码";
        case FileKind::Ascii:
            return "纯ASCII";
        case FileKind::AlreadyUtf8:
            return "已是UTF-8";
        case FileKind::Invalid:
            return "编码无效";
        case FileKind::Binary:
            return "原样复制";
        case FileKind::Cache:
            return "缓存未复制";
        case FileKind::Backup:
            return "DedeCMS备份";
        case FileKind::Link:
            return "符号链接";
    }
    return "";
}

// Adds what the open folder `fd` (`relative` in the site, closed here) holds to the plan, its subfolders'
// too, without following links. One stat for each file (its size and what it was when listed), none for a
// folder or a link, whose kind the listing gives.
std::string listFolder(int fd, const fs::path& site, const fs::path& relative, SitePlan& plan) {
    // fdopendir takes over fd, and closedir closes it later; if fdopendir fails, fd is still ours
    // and is closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const std::string e = errnoText("无法读取", site / relative);
        ::close(fd);
        return e;
    }
    std::string error;
    for (;;) {
        // errno is cleared so that a null from readdir can tell the end of the list from an error.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            if (errno != 0) error = errnoText("无法读取", site / relative);
            break;
        }
        const std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        const fs::path rel = relative / name;
        unsigned char type = d->d_type;
        struct stat st {};
        // Only regular files and unknown types are stat'ed; folders and links take their kind from
        // d_type.
        if (type == DT_REG || type == DT_UNKNOWN) {
            if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // gone since the listing
                error = errnoText("无法读取", site / rel);
                break;
            }
            type = S_ISREG(st.st_mode)   ? DT_REG
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            // Cache folders are listed as one entry and not entered.
            if (isCache(rel)) {
                FileEntry e;
                e.relative = rel;
                e.kind = FileKind::Cache;
                plan.files.push_back(std::move(e));
                continue;
            }
            plan.folders.push_back(rel);
            const int sub =
                ::openat(::dirfd(dir), d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Recurses into the subfolder; the called function owns `sub` and closes it.
            error = sub < 0 ? errnoText("无法读取", site / rel) : listFolder(sub, site, rel, plan);
            if (!error.empty()) break;
            continue;
        }
        FileEntry e;
        e.relative = rel;
        if (type == DT_LNK) {
            e.kind = FileKind::Link;
        } else if (type != DT_REG) {
            continue;  // devices, pipes and sockets are no part of a site
        } else if (isBackupFile(rel)) {
            // A DedeCMS backup becomes a dump written beside the output folder instead of a copied
            // file.
            e.kind = FileKind::Backup;
            DumpEntry dump;
            dump.in = site / rel;
            dump.out = plan.out.parent_path() / dumpOutputName(rel);
            dump.dedeBackup = true;
            plan.dumps.push_back(std::move(dump));
        } else {
            // Only copied or converted files get a size and a stamp, and only they count toward
            // the progress total.
            e.size = static_cast<std::uint64_t>(st.st_size);
            e.stamp = stampOf(st);
            plan.bytes += e.size;
            e.kind = isTextFile(rel) ? FileKind::Transcode : FileKind::Binary;
        }
        plan.files.push_back(std::move(e));
    }
    ::closedir(dir);
    return error;
}

}  // namespace

std::size_t SitePlan::count(FileKind kind) const {
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [kind](const FileEntry& f) { return f.kind == kind; }));
}

// For example, /x/out gives /x/out.report.txt, beside the output folder.
fs::path reportPathFor(const fs::path& out) {
    const fs::path a = fullPath(out);
    return a.parent_path() / (a.filename().string() + ".report.txt");
}

SitePlan planSiteConversion(const SiteOptions& options, const SiteProgress& progress) {
    SitePlan plan;
    plan.options = options;
    const fs::path site = fullPath(options.site);
    plan.out = fullPath(options.out);
    // The stored site path is made absolute, so the run and the report use the same full path.
    plan.options.site = site;
    plan.report = reportPathFor(plan.out);
    std::error_code ec;
    if (!fs::is_directory(site, ec)) {
        plan.error = "网站文件夹不存在: " + options.site.string();
        return plan;
    }
    // Containment is checked both ways; the same folder given twice fails the first check.
    if (contains(site, plan.out)) {
        plan.error = "输出文件夹不能在网站文件夹之内 (转换从不写入源文件夹): " + plan.out.string();
        return plan;
    }
    if (contains(plan.out, site)) {
        plan.error = "网站文件夹不能在输出文件夹之内: " + site.string();
        return plan;
    }
    if (!fs::is_directory(plan.out.parent_path(), ec)) {
        plan.error = "输出文件夹所在的文件夹不存在: " + plan.out.parent_path().string();
        return plan;
    }
    // symlink_status makes a dangling link count as existing; an existing output is accepted only
    // as an empty folder.
    if (fs::exists(fs::symlink_status(plan.out, ec)) &&
        !(fs::is_directory(plan.out, ec) && fs::is_empty(plan.out, ec))) {
        plan.error = "输出文件夹已存在且不是空的: " + plan.out.string();
        return plan;
    }

    // The site's files.
    const int siteFd = ::open(site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (siteFd < 0) {
        plan.error = "无法读取网站文件夹 " + site.string() + ": " + text::systemErrorText(errno);
        return plan;
    }
    if (std::string err = listFolder(siteFd, site, {}, plan); !err.empty()) {
        plan.error = err;
        return plan;
    }
    // Sorting by path keeps a folder's files together, apart from its subfolders' files in
    // between, which is the order Folders depends on.
    std::sort(plan.files.begin(), plan.files.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.relative < b.relative; });
    std::sort(plan.folders.begin(), plan.folders.end());
    // The site's own backups are sorted before the chosen dumps are added; the stable sort below
    // then moves structure files first and keeps the rest in order.
    std::sort(plan.dumps.begin(), plan.dumps.end(),
              [](const DumpEntry& a, const DumpEntry& b) { return a.in < b.in; });
    for (const fs::path& d : options.dumps) {
        if (!fs::is_regular_file(d, ec)) {
            plan.error = "数据库备份文件不存在: " + d.string();
            return plan;
        }
        DumpEntry entry;
        entry.in = fullPath(d);
        entry.out = plan.out.parent_path() / dumpOutputName(d);
        entry.dedeBackup = looksLikeDedeBackup(d);
        plan.dumps.push_back(std::move(entry));
    }
    // A backup's structure file first: its rows' files need the columns it names.
    std::stable_sort(plan.dumps.begin(), plan.dumps.end(), [](const DumpEntry& a, const DumpEntry& b) {
        return isStructFile(a.in) && !isStructFile(b.in);
    });
    for (std::size_t a = 0; a < plan.dumps.size(); ++a) {
        // No dump output may exist already, and no two may share a name; each dump is compared
        // with every one before it.
        if (fs::exists(plan.dumps[a].out, ec)) {
            plan.error = "转换后的数据库备份已存在, 不会覆盖: " + plan.dumps[a].out.string();
            return plan;
        }
        for (std::size_t b = 0; b < a; ++b)
            if (plan.dumps[a].out == plan.dumps[b].out) {
                plan.error = "两个数据库备份会写成同一个文件: " + plan.dumps[a].out.string();
                return plan;
            }
    }
    for (const DumpEntry& d : plan.dumps) plan.bytes += fs::file_size(d.in, ec);

    // Read every text file and dump once, to know what the run will do; what text files become is kept for
    // the run up to a budget.
    std::uint64_t done = 0, kept = 0;
    std::string bytes;
    Folders folders(site);
    for (FileEntry& e : plan.files) {
        // Binary files are not read; their size is counted as done at once.
        if (e.kind != FileKind::Transcode) {
            if (e.kind == FileKind::Binary) done += e.size;
            continue;
        }
        // The stamp is the listing's, taken before the read: a file changed in between differs from it
        // when the run looks again, and is read again then.
        if (std::string err = readSource(folders.holding(e.relative), e.relative.filename(),
                                         site / e.relative, e.size, bytes);
            !err.empty()) {
            plan.error = err;
            return plan;
        }
        TextOutcome o = convertText(e.relative, bytes, options, true);
        e.kind = o.kind;
        e.badOffset = o.badOffset;
        e.declarations = std::move(o.declarations);
        e.lengths = std::move(o.lengths);
        e.serializedFailed = o.serializedFailed;
        // Invalid text is never kept. The budget is checked per file, so a file that would pass 64
        // MiB is skipped while smaller later ones may still be kept.
        if (e.kind != FileKind::Invalid && kept + o.bytes.size() <= kPlanKeepBudget) {
            kept += o.bytes.size();
            e.converted = std::move(o.bytes);
            e.sourceTags = std::move(o.sourceTags);
        }
        done += e.size;
        if (progress) progress("读取 " + e.relative.generic_string(), done, plan.bytes);
    }
    // One table map for all dumps, so a rows file finds the columns its structure file, read
    // earlier, described.
    TableMap tables;
    for (DumpEntry& d : plan.dumps) {
        if (progress) progress("读取数据库备份 " + d.in.filename().string(), done, plan.bytes);
        DumpOptions o;
        o.site = options.encoding;
        o.dedeBackup = d.dedeBackup;
        // A null sink only reads the dump through; the result's counts and connection go into the
        // plan text.
        d.result = convertDump(d.in, nullptr, o, tables);
        if (!d.result.ok()) {
            plan.error = d.in.string() + ": " + d.result.error;
            return plan;
        }
        for (const std::string& p : d.result.problems)
            plan.problems.push_back(d.in.filename().string() + ": " + p);
        done += d.result.bytesIn;
    }
    return plan;
}

std::string planText(const SitePlan& plan) {
    std::ostringstream s;
    const SiteOptions& o = plan.options;
    s << "网站文件夹: " << o.site.string() << " (" << encodingName(o.encoding) << ")\n";
    s << "输出文件夹: " << plan.out.string() << "\n";
    s << "报告: " << plan.report.string() << "\n";
    s << "文件: 转码 " << plan.count(FileKind::Transcode) << ", 纯 ASCII " << plan.count(FileKind::Ascii)
      << ", 已是 UTF-8 " << plan.count(FileKind::AlreadyUtf8) << ", 编码无效 (原样复制) "
      << plan.count(FileKind::Invalid) << ", 其他文件原样复制 " << plan.count(FileKind::Binary)
      << ", 缓存不复制 " << plan.count(FileKind::Cache) << "\n";
    std::size_t declarations = 0, lengths = 0;
    for (const FileEntry& f : plan.files) {
        declarations += f.declarations.size();
        lengths += f.lengths.size();
    }
    s << "编码声明与设置: " << declarations << " 处改为 UTF-8\n";
    s << "长度: "
      << (o.scaleLengths
              ? "按比例换算 (N 字节 → 3·⌊N/2⌋−3, 如 30→42, 160→237), " + std::to_string(lengths) + " 处"
              : std::string("保持原值 (--plain-lengths)"))
      << "\n";
    for (const DumpEntry& d : plan.dumps)
        s << "数据库备份: " << d.in.string() << " → " << d.out.string() << " ("
          << (d.dedeBackup ? "DedeCMS 备份" : "mysqldump") << ", 连接字符集 "
          << (d.result.connection.empty() ? "未写明" : d.result.connection) << ", " << d.result.inserts
          << " 条 INSERT, " << d.result.serializedRecounted << " 个序列化值重算长度)\n";
    // Invalid files are listed one by one with their 0-based offset.
    for (const FileEntry& f : plan.files)
        if (f.kind == FileKind::Invalid)
            s << "编码无效, 原样复制: " << f.relative.generic_string() << " (第 " << f.badOffset
              << " 字节处, 从 0 起算)\n";
    for (const std::string& p : plan.problems) s << "需要注意: " << p << "\n";
    return s.str();
}

namespace {

// The header lines use tab-separated cells that readReport reads back: source folder, output
// folder, conversion, and one line for each dump.
std::string reportText(const SitePlan& plan) {
    std::ostringstream s;
    const SiteOptions& o = plan.options;
    s << "# 整站转换报告\n";
    s << "源文件夹\t" << o.site.string() << "\n";
    s << "输出文件夹\t" << plan.out.string() << "\n";
    s << "转换\t" << (o.encoding == SiteEncoding::Gbk ? "gbk2utf8" : "big52utf8") << "\n";
    s << "长度\t" << (o.scaleLengths ? "换算" : "保持原值") << "\n";
    for (const DumpEntry& d : plan.dumps)
        s << "数据库备份\t" << d.in.string() << "\t" << d.out.string() << "\t"
          << (d.dedeBackup ? "dedecms" : "mysqldump") << "\n";
    s << "\n## 概要\n" << planText(plan);
    s << "\n## 文件\n";
    for (const FileEntry& f : plan.files) {
        s << kindName(f.kind) << "\t" << f.relative.generic_string();
        if (f.kind == FileKind::Invalid)
            s << "\t第 " << f.badOffset << " 字节处不是有效的 " << encodingName(o.encoding);
        if (f.serializedFailed) s << "\t序列化的值无法读取, 按文字转换";
        s << "\n";
    }
    s << "\n## 编码声明与设置\n";
    for (const FileEntry& f : plan.files)
        for (const TextChange& c : f.declarations)
            s << f.relative.generic_string() << ":" << c.line << "\t" << c.before << "\t→\t" << c.after
              << "\n";
    s << "\n## 长度\n";
    if (o.scaleLengths) s << "中文标题按字数换算; 中英混排的文字在两种编码下无法显示完全相同的长度。\n";
    for (const FileEntry& f : plan.files)
        for (const TextChange& c : f.lengths)
            s << f.relative.generic_string() << ":" << c.line << "\t" << c.before << "\t→\t" << c.after
              << "\n";
    s << "\n## 数据库\n";
    for (const DumpEntry& d : plan.dumps) {
        s << d.in.string() << ": " << d.result.statements << " 条语句, " << d.result.createTables << " 个表, "
          << d.result.values << " 个文字值, " << d.result.serializedRecounted << " 个序列化值重算长度\n";
        for (const std::string& n : d.result.notes) s << "  " << n << "\n";
    }
    s << "\n## 需要注意\n";
    for (const std::string& p : plan.problems) s << p << "\n";
    return s.str();
}

class Staging {
public:
    // With out /x/site the folder is /x/.site.partial-XXXXXX, with a random suffix in the same
    // parent folder, so the final renames stay on one filesystem. The path is empty when mkdtemp
    // fails.
    explicit Staging(const fs::path& out) {
        std::string pattern =
            (out.parent_path() / ("." + out.filename().string() + ".partial-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    // After a successful run its contents have been renamed away; anything left over is removed
    // here.
    ~Staging() {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

text::Status runSiteConversion(SitePlan& plan, const SiteProgress& progress) {
    if (!plan.ok()) {
        return text::Failure{plan.error};
    }
    const fs::path site = plan.options.site;
    Staging staging(plan.out);
    if (staging.path().empty()) {
        return text::Failure{errnoText("无法在其中创建文件夹", plan.out.parent_path())};
    }
    // The site is built in a "site" subfolder of the staging folder, with the dumps beside it.
    const fs::path root = staging.path() / "site";
    std::error_code ec;
    // Folders start as 0700 and get the source's mode and times at the end.
    if (::mkdir(root.c_str(), 0700) != 0) {
        return text::Failure{errnoText("无法创建", root)};
    }
    // Sorted paths put every parent before its children, so each mkdir finds its parent.
    for (const fs::path& f : plan.folders)
        if (::mkdir((root / f).c_str(), 0700) != 0) {
            return text::Failure{errnoText("无法创建", root / f)};
        }

    std::uint64_t done = 0;
    std::vector<char> buffer;
    Folders sources(site), targets(root);
    for (FileEntry& e : plan.files) {
        // Caches are not copied, and backups were turned into dumps.
        if (e.kind == FileKind::Cache || e.kind == FileKind::Backup) continue;
        const fs::path from = site / e.relative, to = root / e.relative, name = e.relative.filename();
        const int fromFolder = sources.holding(e.relative);
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW gives a link's own stat, and for files a fresh stamp to compare with
        // the plan's.
        if (fromFolder < 0 || ::fstatat(fromFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return text::Failure{errnoText("无法读取", from)};
        }
        if (e.kind == FileKind::Link) {
            fs::copy_symlink(from, to, ec);
            if (ec) {
                return text::Failure{"无法创建 " + to.string() + ": " + text::systemErrorText(ec)};
            }
            // The link's own times are set, not those of its target.
            keepModeAndTimes(to, st, true);
            continue;
        }
        const int toFolder = targets.holding(e.relative);
        if (e.kind == FileKind::Binary || e.kind == FileKind::Invalid) {
            if (std::string err = copyBytes(fromFolder, toFolder, name, from, to, st, buffer); !err.empty()) {
                return text::Failure{err};
            }
        } else if (e.converted && stampOf(st) == e.stamp) {
            // Unchanged since the plan read it: what the plan made of it. It is kept for the check after
            // the run.
            if (std::string err = writeNewFile(toFolder, name, to, *e.converted, st); !err.empty()) {
                return text::Failure{err};
            }
        } else {
            // Changed since the plan, or not kept: read again, and checked from the disk after the run.
            e.converted.reset();
            e.sourceTags.clear();
            std::string bytes;
            if (std::string err =
                    readSource(fromFolder, name, from, static_cast<std::uint64_t>(st.st_size), bytes);
                !err.empty()) {
                return text::Failure{err};
            }
            const TextOutcome o = convertText(e.relative, bytes, plan.options);
            // Reconverting must give the kind the plan reported; a file that is now invalid, for
            // example, ends the run.
            if (o.kind != e.kind) {
                return text::Failure{"文件在计划之后变了: " + from.string()};
            }
            if (std::string err = writeNewFile(toFolder, name, to, o.bytes, st); !err.empty()) {
                return text::Failure{err};
            }
        }
        // Progress counts the size from the listing, the same unit as plan.bytes.
        done += e.size;
        if (progress) progress("写入 " + e.relative.generic_string(), done, plan.bytes);
    }

    TableMap tables;
    for (DumpEntry& d : plan.dumps) {
        if (progress) progress("转换数据库备份 " + d.in.filename().string(), done, plan.bytes);
        const fs::path staged = staging.path() / d.out.filename();
        // CreateNew writes into the staging folder and will not replace a file that is there.
        text::AtomicFile sink(staged, text::AtomicMode::CreateNew);
        if (!sink.error().empty()) {
            return text::Failure{sink.error()};
        }
        DumpOptions o;
        o.site = plan.options.encoding;
        o.dedeBackup = d.dedeBackup;
        d.result = convertDump(d.in, &sink, o, tables);
        if (!d.result.ok()) {
            return text::Failure{d.in.string() + ": " + d.result.error};
        }
        if (std::string err = sink.commit(); !err.empty()) {
            return text::Failure{err};
        }
        done += d.result.bytesIn;
    }

    // Folders last: writing into them changed their times.
    for (auto f = plan.folders.rbegin(); f != plan.folders.rend(); ++f) {
        struct stat st {};
        // A folder whose source cannot be stat'ed keeps the time it was written.
        if (::stat((site / *f).c_str(), &st) == 0) keepModeAndTimes(root / *f, st, false);
    }
    struct stat rootStat {};
    if (::stat(site.c_str(), &rootStat) == 0) keepModeAndTimes(root, rootStat, false);

    // Everything on disk before anything is put in place.
    if (const int fd = ::open(staging.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        // syncfs flushes the whole filesystem that holds the staging folder; errno is saved before
        // close can change it.
        const int synced = ::syncfs(fd);
        const int syncErrno = errno;
        ::close(fd);
        if (synced != 0) {
            errno = syncErrno;
            return text::Failure{text::writeFailureText(staging.path(), errno)};
        }
    }
    if (progress) progress("放到位", plan.bytes, plan.bytes);
    std::vector<std::pair<fs::path, fs::path>> moved;
    // An empty output folder that was there is taken away to put the new one in its place, and comes back
    // when that fails.
    struct stat outStat {};
    bool outRemoved = false;
    // Moves back everything renamed so far, newest first, and recreates the empty output folder
    // that was removed, with its mode and times. The site folder goes back into staging, where the
    // Staging destructor removes it.
    auto undo = [&] {
        for (auto m = moved.rbegin(); m != moved.rend(); ++m) ::rename(m->second.c_str(), m->first.c_str());
        if (outRemoved && ::mkdir(plan.out.c_str(), outStat.st_mode & 07777) == 0)
            keepModeAndTimes(plan.out, outStat, false);
    };
    for (const DumpEntry& d : plan.dumps) {
        const fs::path staged = staging.path() / d.out.filename();
        // RENAME_NOREPLACE fails instead of replacing a file that appeared after the plan.
        if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, d.out.c_str(), RENAME_NOREPLACE) != 0) {
            text::Failure failure{text::writeFailureText(d.out, errno)};
            undo();
            return failure;
        }
        moved.emplace_back(staged, d.out);
    }
    // lstat does not follow a link, and rmdir succeeds only on an empty folder, so only an empty
    // folder is removed.
    if (::lstat(plan.out.c_str(), &outStat) == 0 && S_ISDIR(outStat.st_mode))
        outRemoved = ::rmdir(plan.out.c_str()) == 0;
    if (::renameat2(AT_FDCWD, root.c_str(), AT_FDCWD, plan.out.c_str(), RENAME_NOREPLACE) != 0) {
        text::Failure failure{text::writeFailureText(plan.out, errno)};
        undo();
        return failure;
    }
    moved.emplace_back(root, plan.out);
    // The report is written last, after everything is in place; if writing it fails, every move is
    // undone.
    if (std::string err = text::writeFileAtomically(plan.report, reportText(plan)); !err.empty()) {
        text::Failure failure{err};
        undo();
        return failure;
    }
    return {};
}

namespace {

struct ReportInfo {
    fs::path site, out;
    SiteEncoding encoding = SiteEncoding::Gbk;
    std::vector<DumpEntry> dumps;
    // The kind of each file in the report, keyed by its relative path with forward slashes.
    std::map<std::string, FileKind> kinds;
};

std::optional<ReportInfo> readReport(const fs::path& report, std::string& error) {
    const auto content = texttools::readWholeFile(report);
    if (!content) {
        error = "找不到转换报告 " + report.string() + " (" + content.message() + ")";
        return std::nullopt;
    }
    ReportInfo info;
    std::istringstream in(*content);
    std::string line;
    bool files = false;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        // Splits on tabs: "a\tb" gives two cells; a line without a tab gives one cell and is
        // skipped below.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        // Any heading line turns the file section on or off, so kind lines are read only under the
        // file-list heading.
        if (line.rfind("## ", 0) == 0) files = line == "## 文件";
        if (cells.size() < 2) continue;
        if (cells[0] == "源文件夹")
            info.site = cells[1];
        else if (cells[0] == "输出文件夹")
            info.out = cells[1];
        else if (cells[0] == "转换")
            info.encoding = cells[1] == "big52utf8" ? SiteEncoding::Big5 : SiteEncoding::Gbk;
        else if (cells[0] == "数据库备份" && cells.size() >= 4) {
            DumpEntry d;
            d.in = cells[1];
            d.out = cells[2];
            d.dedeBackup = cells[3] == "dedecms";
            info.dumps.push_back(std::move(d));
        } else if (files) {
            for (FileKind k : {FileKind::Transcode, FileKind::Ascii, FileKind::AlreadyUtf8, FileKind::Invalid,
                               FileKind::Binary, FileKind::Cache, FileKind::Backup, FileKind::Link})
                if (cells[0] == kindName(k)) info.kinds[cells[1]] = k;
        }
    }
    // A report without the source folder cannot be checked, so it is refused.
    if (info.site.empty()) {
        error = "转换报告中没有源文件夹: " + report.string();
        return std::nullopt;
    }
    return info;
}

// The tags a template's source registers, read from the disk; nothing when the source is not there (a
// problem) or not in the site's encoding (copied unchanged, reported).
std::optional<std::vector<std::string>> sourceTagsOnDisk(const fs::path& source, SiteEncoding encoding,
                                                         const std::string& rel, VerifyResult& result) {
    const auto read = texttools::readWholeFile(source);
    if (!read) {
        result.problems.push_back(rel + ": 找不到源文件 " + source.string());
        return std::nullopt;
    }
    const std::string& bytes = *read;
    // Classifies like convertText: only text that has high bytes and is not valid UTF-8 is
    // decoded; a decode failure means the file was Invalid.
    if (hasHighBytes(bytes) && !text::isValidUtf8(bytes)) {
        const text::ConvertResult r = decodeSite(encoding, bytes);
        if (!r.ok()) return std::nullopt;
        return tagSignature(r.text);
    }
    return tagSignature(bytes);
}

using SourceTags = std::function<std::optional<std::vector<std::string>>()>;

// The checks of one converted text file, `bytes` its content; `sourceTags` is asked for templates only.
void checkText(const std::string& rel, std::string_view bytes, const SourceTags& sourceTags,
               VerifyResult& result) {
    if (!text::isValidUtf8(bytes)) {
        std::size_t bad = 0;
        // Finds the first invalid byte: a one-byte U+FFFD marks an invalid byte, while a real
        // U+FFFD in the text takes three bytes and is passed over.
        for (std::size_t len = 1; bad < bytes.size(); bad += len)
            if (utf8CharAt(bytes, bad, len) == 0xFFFD && len == 1) break;
        result.problems.push_back(rel + ": 不是有效的 UTF-8 (约第 " + std::to_string(bad) + " 字节)");
        return;
    }
    if (const auto line = findLegacyDeclaration(bytes))
        result.problems.push_back(rel + ":" + std::to_string(*line) + ": 仍声明旧编码");
    if (rel == kSafeConfig) {
        bool ok = true;
        // With nullopt the FAQ lengths are only checked as UTF-8; the rewritten text is discarded.
        recountSafeFaqs(bytes, std::nullopt, ok);
        ++result.serialized;
        if (!ok) result.problems.push_back(rel + ": $safe_faqs 的序列化值无法读取");
    }
    if (!isTemplate(rel)) return;
    ++result.templates;
    // The source tags are asked for only here, for templates, because getting them may read the
    // source from disk.
    const auto before = sourceTags();
    if (!before) return;
    const auto after = tagSignature(bytes);
    if (*before != after) {
        // Finds the first differing tag and reports it 1-based; when one list is shorter, the
        // missing side shows as none.
        std::size_t k = 0;
        while (k < before->size() && k < after.size() && (*before)[k] == after[k]) ++k;
        result.problems.push_back(rel + ": 登记的标签与源文件不同 (第 " + std::to_string(k + 1) +
                                  " 个标签: 源 “" + (k < before->size() ? (*before)[k] : "无") +
                                  "”, 转换后 “" + (k < after.size() ? after[k] : "无") + "”)");
    }
}

// A text file of the output read back and checked.
void checkTextOnDisk(const fs::path& path, const std::string& rel, const fs::path& source,
                     SiteEncoding encoding, VerifyResult& result) {
    const auto bytes = texttools::readWholeFile(path);
    if (!bytes) {
        result.problems.push_back(bytes.message());
        return;
    }
    checkText(
        rel, *bytes, [&] { return sourceTagsOnDisk(source, encoding, rel, result); }, result);
}

// The converted dumps read back: every statement reads and every serialized value parses.
void checkDumps(const std::vector<DumpEntry>& dumps, const SiteProgress& progress, VerifyResult& result) {
    // A fresh table map; the plan's order, structure files first, is kept.
    TableMap tables;
    for (const DumpEntry& d : dumps) {
        ++result.dumps;
        if (progress) progress("检查 " + d.out.filename().string(), result.files, 0);
        DumpOptions o;
        // Verify mode writes nothing and checks that all text is UTF-8, so the site encoding is
        // not set.
        o.verify = true;
        o.dedeBackup = d.dedeBackup;
        const DumpResult r = convertDump(d.out, nullptr, o, tables);
        result.serialized += r.serializedRecounted;
        if (!r.ok()) result.problems.push_back(d.out.string() + ": " + r.error);
        for (const std::string& n : r.notes) result.problems.push_back(d.out.filename().string() + ": " + n);
    }
}

}  // namespace

VerifyResult verifySite(const fs::path& out, const SiteProgress& progress) {
    VerifyResult result;
    const fs::path report = reportPathFor(out);
    const auto info = readReport(report, result.error);
    if (!info) return result;
    const fs::path root = fullPath(out);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        result.error = "输出文件夹不存在: " + out.string();
        return result;
    }
    for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        // Links and anything that is not a regular file are skipped; only files with a text
        // extension are checked.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const fs::path rel = it->path().lexically_relative(root);
        if (!isTextFile(rel)) continue;
        const auto kind = info->kinds.find(rel.generic_string());
        // Invalid files were copied unchanged and are not UTF-8, so they are not checked.
        if (kind != info->kinds.end() && kind->second == FileKind::Invalid)
            continue;  // copied unchanged, reported
        ++result.files;
        if (progress) progress("检查 " + rel.generic_string(), result.files, 0);
        // The source for the tag comparison is found under the site folder named in the report.
        checkTextOnDisk(it->path(), rel.generic_string(), info->site / rel, info->encoding, result);
    }
    checkDumps(info->dumps, progress, result);
    return result;
}

VerifyResult verifyConversion(const SitePlan& plan, const SiteProgress& progress) {
    VerifyResult result;
    for (const FileEntry& e : plan.files) {
        // Only kinds that produce converted text are checked: copied, linked, cache and backup
        // entries are skipped.
        if (e.kind != FileKind::Transcode && e.kind != FileKind::Ascii && e.kind != FileKind::AlreadyUtf8)
            continue;
        ++result.files;
        const std::string rel = e.relative.generic_string();
        if (progress) progress("检查 " + rel, result.files, 0);
        // Text kept in memory is checked with the tags the plan kept; otherwise the output is read
        // from disk and the source is read again for its tags.
        if (e.converted)
            checkText(
                rel, *e.converted, [&] { return std::optional(e.sourceTags); }, result);
        else
            checkTextOnDisk(plan.out / e.relative, rel, plan.options.site / e.relative, plan.options.encoding,
                            result);
    }
    checkDumps(plan.dumps, progress, result);
    return result;
}

}  // namespace tavrin::site
