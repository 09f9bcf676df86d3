/*
 * Tests the settings catalogue end to end: how values are checked, how settings are looked up by
 * either name, how the settings files are created and merged on a first start, how write failures
 * are reported, how the config verb gets and sets values, where the program folder goes, and
 * whether the renamer reads what the verb wrote. Every test uses its own TempFolder as the program
 * folder, so no file carries over from one test to the next. The config-verb tests go through
 * runConfig, which replaces the terminal with string streams.
 */
#include "program/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cli/verbs.h"
#include "renamer/renamer_settings.h"
#include "support/files.h"
#include "text/ini_file.h"

namespace fs = std::filesystem;
using tavrin::testsupport::TempFolder;
using namespace tavrin;
using namespace tavrin::program;
using settings::Setting;

namespace {

// Runs the config verb with `in` as its standard input and `folder` as its program folder, copies
// what it printed into out and err, and returns its exit code, so each call overwrites the
// previous call's output.
int runConfig(const fs::path& folder, std::vector<std::string> args, std::string& out, std::string& err,
              const std::string& in = {}) {
    std::istringstream input(in);
    std::ostringstream o, e;
    CliContext ctx{input, o, e, folder};
    const int rc = cli::runConfigVerb(args, ctx);
    out = o.str();
    err = e.str();
    return rc;
}

}  // namespace

TEST(Settings, ValuesAreCheckedAndRefusalsNameTheField) {
    // Each case checks only a fragment of the refusal text, so the rest of the message can change
    // without breaking the test.
    struct Case {
        const char* key;
        const char* value;
        const char* errorPart;  // empty: accepted
    } cases[] = {
        {"lookup.ip-key", "", ""},
        {"lookup.ip-key", "0123456789abcdef0123456789ABCDEF", ""},
        {"lookup.ip-key", "0123456789abcdef0123456789ABCDE", "“IP查询KEY”必须是 32 位十六进制数字"},
        {"lookup.scan-key", "0123456789abcdef0123456789ABCDEG", "“安全检测KEY”"},
        {"update.public-key", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ""},
        {"update.public-key", "abc", "“发布公钥”必须是 64 位十六进制数字"},
        {"update.address", "https://upd.example/info", ""},
        {"update.address", "HTTP://upd.example", ""},
        {"update.address", "ftp://upd.example", "“更新信息地址”必须是以 http:// 或 https:// 开头的网址"},
        {"lookup.ip-host", "http://", "“IP查询地址”"},
        {"lookup.ip-host", "http://a b", "“IP查询地址”"},
        {"lookup.weight-host", "api.example", "“权重查询地址”"},
        {"skin.picture", "/nowhere/skin.png", "“皮肤图片”不存在"},
        {"skin.picture", "/etc/passwd", "“皮肤图片”必须是"},
        {"update.separator", "a\nb", "不能包含换行"},
        {"renamer.preview-count", "12x", "“预览数量”必须是数字"},
    };
    for (const Case& c : cases) {
        const Setting* def = findSetting(c.key);
        ASSERT_NE(def, nullptr) << c.key;
        // An empty string from check means the value was accepted. Any other string is the refusal
        // message, which names the field.
        const std::string error = settings::check(*def, c.value);
        if (*c.errorPart)
            EXPECT_NE(error.find(c.errorPart), std::string::npos)
                << c.key << " = " << c.value << ": " << error;
        else
            EXPECT_EQ(error, "") << c.key << " = " << c.value;
    }
    // The dotted key and the section/name path both find the same entry, so there is one catalogue
    // record per setting.
    EXPECT_EQ(findSetting("查询接口/IP查询KEY"), findSetting("lookup.ip-key"));
    // Only the last four characters stay visible: 16 characters give 12 stars plus "cdef". A
    // 3-character value is all stars.
    EXPECT_EQ(settings::masked("0123456789abcdef"), "************cdef");
    EXPECT_EQ(settings::masked("abc"), "***");
}

TEST(Settings, FirstStartWritesEveryKeyAndKeepsWhatIsThere) {
    TempFolder t;
    fs::create_directories(t.path / "dat");
    // The existing file holds a comment and one user value. The merge must keep both while it adds
    // every other key.
    std::ofstream(t.path / "dat" / "config.ini") << "; mine\n[更新]\n信封密钥=own-secret\n";
    ASSERT_EQ(ensureSettingsFiles(t.path), "");
    for (const Setting* d : allSettings()) {
        const auto ini = text::IniFile::load(settings::filePath(t.path, d->file));
        ASSERT_TRUE(ini.value(d->section, d->key).has_value()) << d->name;
    }
    EXPECT_EQ(settings::read(t.path, *findSetting("update.envelope-secret")), "own-secret");
    // The key that was missing is filled with its default, 10.
    EXPECT_EQ(settings::read(t.path, *findSetting("renamer.preview-count")), "10");
    std::ifstream in(t.path / "dat" / "config.ini");
    std::string first;
    std::getline(in, first);
    // The user's comment is still the first line, so the file was merged rather than replaced.
    EXPECT_EQ(first, "; mine");
}

// A settings file that cannot be written is reported, naming the file and the cause, at the first start
// and when a value is set; the other file is still written.
TEST(Settings, AFileThatCannotBeWrittenIsReported) {
    TempFolder t;
    // A plain file named "dat" blocks the folder, so dat/config.ini cannot be created.
    std::ofstream(t.path / "dat") << "a file where the folder should be";
    const std::string failure = ensureSettingsFiles(t.path);
    EXPECT_NE(failure.find((t.path / "dat" / "config.ini").string()), std::string::npos) << failure;
    EXPECT_NE(failure.find("不是目录"), std::string::npos) << failure;
    // Reading still falls back to the default when its file is missing.
    EXPECT_EQ(settings::read(t.path, *findSetting("renamer.preview-count")), "10");
    // The settings file in the program folder itself is written even though the other file failed.
    EXPECT_TRUE(fs::exists(t.path / "config.ini"));
    // A later write of a setting stored in the blocked file fails too. The message names the field
    // and the file.
    const std::string error = settings::write(t.path, *findSetting("update.address"), "https://u.example/");
    EXPECT_NE(error.find("“更新信息地址”"), std::string::npos) << error;
    EXPECT_NE(error.find((t.path / "dat" / "config.ini").string()), std::string::npos) << error;
}

TEST(Settings, ConfigVerbGetsSetsAndMasks) {
    TempFolder t;
    std::string out, err;
    const std::string key = "0123456789abcdef0123456789abcdef";
    // When no value follows the key, set reads one line from standard input.
    EXPECT_EQ(runConfig(t.path, {"set", "lookup.ip-key"}, out, err, key + "\n"), 0) << err;  // from stdin
    EXPECT_EQ(runConfig(t.path, {"get", "lookup.ip-key"}, out, err), 0);
    // The 32-character key shows as 28 stars and its last four characters.
    EXPECT_EQ(out, "****************************cdef\n");
    EXPECT_EQ(runConfig(t.path, {"get", "--show", "查询接口/IP查询KEY"}, out, err), 0);
    EXPECT_EQ(out, key + "\n");
    // A refused value exits with status 2 and leaves the stored value empty.
    EXPECT_EQ(runConfig(t.path, {"set", "update.address", "file:///etc"}, out, err), 2);
    EXPECT_NE(err.find("“更新信息地址”"), std::string::npos);
    EXPECT_EQ(settings::read(t.path, *findSetting("update.address")), "");
    EXPECT_EQ(runConfig(t.path, {"set", "no.such", "x"}, out, err), 2);
    EXPECT_NE(err.find("没有这个设置"), std::string::npos);
    // With no key, get lists every setting as key, masked value and name, separated by tabs. The
    // full key never appears.
    EXPECT_EQ(runConfig(t.path, {"get"}, out, err), 0);
    EXPECT_NE(out.find("lookup.ip-key\t****************************cdef\tIP查询KEY\n"), std::string::npos);
    EXPECT_EQ(out.find(key), std::string::npos);
}

TEST(Settings, ProgramFolderIsTheExecutablesWhenWritableElseTheUsersDataFolder) {
    TempFolder t;
    // A writable folder is used as it is.
    EXPECT_EQ(chooseProgramFolder(t.path), t.path);
    const fs::path missing = t.path / "not-there";  // cannot be written: falls back
    ::setenv("XDG_DATA_HOME", (t.path / "xdg").c_str(), 1);
    // An unwritable folder falls back to $XDG_DATA_HOME/tavrin, which is created.
    EXPECT_EQ(chooseProgramFolder(missing), t.path / "xdg" / "tavrin");
    EXPECT_TRUE(fs::is_directory(t.path / "xdg" / "tavrin"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    const std::string home = (t.path / "home").string();
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    // A relative XDG_DATA_HOME is ignored, and the fallback goes through $HOME/.local/share
    // instead.
    EXPECT_EQ(chooseProgramFolder(missing), t.path / "home" / ".local" / "share" / "tavrin");
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
}

// A yes/no key is written in its own file's spelling whatever word is typed, so the feature reads it.
TEST(Settings, YesNoKeysTakeAnySpellingAndKeepTheirOwn) {
    // Each key stores its own spelling: the renamer keys use 开/关, the tag library key uses 是/否,
    // and the conversion key uses 1/0.
    struct Case {
        const char* key;
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"renamer.auto-preview", "是", "开"},
        {"renamer.auto-preview", "YES", "开"},
        {"renamer.auto-preview", "0", "关"},
        {"renamer.preview-all", "true", "开"},
        {"taglibrary.require-tls", "关", "否"},
        {"taglibrary.require-tls", "1", "是"},
        {"convert.phrases", "开", "1"},
        {"convert.phrases", "False", "0"},
        {"convert.phrases", "否", "0"},
        {"renamer.auto-preview", "on", nullptr},
        {"taglibrary.require-tls", "是的", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case means an earlier case's write cannot make a later one pass.
        TempFolder t;
        std::string out, err;
        const int rc = runConfig(t.path, {"set", c.key, c.typed}, out, err);
        if (!c.stored) {
            EXPECT_EQ(rc, 2) << c.key << " " << c.typed;
            // The refusal lists every spelling that is accepted.
            EXPECT_NE(err.find("也可以写 是/否、开/关、1/0、yes/no、true/false"), std::string::npos) << err;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.key << " " << c.typed << ": " << err;
        const Setting* def = findSetting(c.key);
        EXPECT_EQ(
            text::IniFile::load(settings::filePath(t.path, def->file)).value(def->section, def->key, "?"),
            c.stored)
            << c.key << " " << c.typed;
    }
}

// The renamer and the command line agree on what a stored value means: a yes word turns automatic preview
// on, and an empty count is the default count.
TEST(Settings, TheRenamerReadsWhatConfigWrote) {
    TempFolder t;
    std::string out, err;
    ASSERT_EQ(runConfig(t.path, {"set", "renamer.auto-preview", "是"}, out, err), 0) << err;
    // An empty count is accepted and means the default.
    ASSERT_EQ(runConfig(t.path, {"set", "renamer.preview-count", ""}, out, err), 0) << err;
    const renamer::RenamerSettings s = renamer::loadRenamerSettings(t.path);
    EXPECT_TRUE(s.autoPreview);
    // The renamer reads the empty count as 10, the same value that get prints.
    EXPECT_EQ(s.previewCount, 10);
    ASSERT_EQ(runConfig(t.path, {"get", "renamer.preview-count"}, out, err), 0);
    EXPECT_EQ(out, "10\n");  // the value in use

    // A first start after config has written values still succeeds, and it adds the
    // phrase-conversion key as 0.
    ASSERT_EQ(ensureSettingsFiles(t.path), "");
    EXPECT_EQ(text::IniFile::load(t.path / "dat" / "config.ini").value("文本转换", "按词语转换", "?"), "0");
    // The keys verb lists convert.phrases, the key just checked in the file.
    ASSERT_EQ(runConfig(t.path, {"keys"}, out, err), 0);
    EXPECT_NE(out.find("convert.phrases"), std::string::npos);
}
