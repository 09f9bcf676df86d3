/*
 * Turns a list of paths into template files and checks each one. templateFiles expands folders
 * into their .htm and .html files, readBytes loads a file's raw bytes, and checkFile reads a file,
 * takes the forced encoding or detects one, then runs checkInSite. The CheckOptions overload wraps
 * its options in an otherwise default SiteContext.
 */
#include "dedecms/template_files.h"

#include <algorithm>
#include <fstream>

namespace tavrin::dedecms {

namespace fs = std::filesystem;

bool isTemplateFile(const fs::path& p) {
    // extension() keeps the dot, and only ASCII capitals are lowered, so "page.HTML" matches.
    std::string ext = p.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".htm" || ext == ".html";
}

std::vector<fs::path> templateFiles(const std::vector<fs::path>& paths, std::vector<fs::path>& missing) {
    std::vector<fs::path> files;
    for (const auto& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> found;
            // Unreadable folders are skipped. Any error ends this folder's walk and keeps what was
            // found so far. Each folder's files are sorted, but the given paths keep their order.
            fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && isTemplateFile(it->path())) found.push_back(it->path());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(p, ec)) {
            files.push_back(p);
        } else {
            missing.push_back(p);
        }
    }
    return files;
}

bool readBytes(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // tellg gives -1 when the size cannot be found.
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(out.data(), size);
    return static_cast<bool>(in) || in.eof();
}

FileReport checkFile(const fs::path& file, std::optional<Encoding> forced, const CheckOptions& options) {
    SiteContext site;
    site.check = options;
    return checkFile(file, forced, site);
}

FileReport checkFile(const fs::path& file, std::optional<Encoding> forced, const SiteContext& site) {
    FileReport r;
    r.file = file;
    std::string bytes;
    // An unreadable file yields readable=false, no findings and the default Utf8 encoding.
    if (!readBytes(file, bytes)) {
        r.readable = false;
        return r;
    }
    r.encoding = forced ? *forced : detectEncoding(bytes);
    r.findings = checkInSite(bytes, r.encoding, site);
    return r;
}

}  // namespace tavrin::dedecms
