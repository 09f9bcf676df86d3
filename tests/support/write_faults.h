#pragma once
// Broken and full disks for tests of the program's writers, made with real parts:
//
// - WriteFaults arms the LD_PRELOAD library built from write_fault_shim.c (the test runs with it preloaded)
//   so that the N-th write, sync or rename on files below a folder fails with EIO or ENOSPC. A child
//   process gets the same through faultEnvironment().
// - SmallDisk mounts a small tmpfs in a mount namespace of this process's own (root only), so a writer
//   meets a disk that is really full and the machine's mounts stay as they were.

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavrin::testsupport {

// Every call the library can fail, as a value of TAVRIN_FAULT_CALLS.
inline constexpr const char* kAllWriteCalls = "all";

class WriteFaults {
public:
    // Whether the library is loaded into this process.
    static bool loaded() { return arm() != nullptr; }
    // The `at`-th counted call of `calls` on a file below `under` fails with `err`; counting starts afresh.
    static void arm(const std::string& calls, long at, int err, const std::filesystem::path& under) {
        if (auto* f = arm()) f(calls.c_str(), at, err, under.c_str());
    }
    static void disarm() {
        if (auto* f = arm()) f("", 0, 0, "");
    }
    // Whether the armed fault was made.
    static bool fired() {
        auto* f = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "tavrin_fault_fired"));
        return f && f() != 0;
    }
    // Variables for a child process with the library preloaded: its `at`-th call fails, and `log` gets a
    // line when it did.
    static std::vector<std::string> faultEnvironment(const std::string& library, long at, int err,
                                                     const std::filesystem::path& under,
                                                     const std::filesystem::path& log) {
        return {"LD_PRELOAD=" + library,
                "TAVRIN_FAULT_CALLS=" + std::string(kAllWriteCalls),
                "TAVRIN_FAULT_AT=" + std::to_string(at),
                std::string("TAVRIN_FAULT_ERRNO=") + (err == ENOSPC ? "ENOSPC" : "EIO"),
                "TAVRIN_FAULT_UNDER=" + under.string(),
                "TAVRIN_FAULT_LOG=" + log.string()};
    }

private:
    using ArmFunction = void (*)(const char*, long, int, const char*);
    static ArmFunction arm() {
        return reinterpret_cast<ArmFunction>(::dlsym(RTLD_DEFAULT, "tavrin_fault_arm"));
    }
};

class SmallDisk {
public:
    // A tmpfs of `bytes` on a new folder under the temporary folder. The first call moves this process into
    // a mount namespace of its own, so the mount is seen only by this process and its children and goes
    // when they end. Nothing and a reason when that is not allowed (it needs root).
    static std::unique_ptr<SmallDisk> mount(std::size_t bytes, std::string* error) {
        static const std::string privateNamespace = [] {
            if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("mount --make-rprivate /: ") + std::strerror(errno);
            return std::string();
        }();
        if (!privateNamespace.empty()) {
            *error = privateNamespace;
            return nullptr;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-disk-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            *error = std::string("mkdtemp: ") + std::strerror(errno);
            return nullptr;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tavrin-small-disk", pattern.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
            0) {
            *error = std::string("mount tmpfs: ") + std::strerror(errno);
            ::rmdir(pattern.c_str());
            return nullptr;
        }
        return std::unique_ptr<SmallDisk>(new SmallDisk(pattern));
    }
    ~SmallDisk() {
        ::umount2(m_path.c_str(), MNT_DETACH);
        ::rmdir(m_path.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    static constexpr const char* kFiller = ".filler";

    // Bytes a file can still take.
    std::uint64_t freeBytes() const {
        struct statvfs st {};
        if (::statvfs(m_path.c_str(), &st) != 0) return 0;
        return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    }
    // Fills the disk with a file of its own until only `left` bytes are free (rounded down to a page).
    bool leaveFree(std::uint64_t left) {
        std::error_code ec;
        std::filesystem::remove(m_path / kFiller, ec);
        const std::uint64_t available = freeBytes();
        if (available < left) return false;
        std::ofstream filler(m_path / kFiller, std::ios::binary);
        const std::string page(4096, '\0');
        for (std::uint64_t fill = available - left; fill > 0;) {
            const std::uint64_t n = std::min<std::uint64_t>(fill, page.size());
            filler.write(page.data(), static_cast<std::streamsize>(n));
            fill -= n;
        }
        filler.close();
        return true;
    }

    // The names in the disk's top folder and below, without the filler.
    std::set<std::string> names() const { return namesBelow(m_path); }
    static std::set<std::string> namesBelow(const std::filesystem::path& folder) {
        std::set<std::string> found;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = std::filesystem::relative(it->path(), folder, ec).string();
            if (name != kFiller) found.insert(name);
        }
        return found;
    }

private:
    explicit SmallDisk(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

}  // namespace tavrin::testsupport
