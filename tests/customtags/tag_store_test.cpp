/*
 * Tests the local tag database and the tags verb against a file in a fresh temporary folder for
 * each test. Preparation writes a missing file once and leaves an existing or damaged file
 * untouched. Adding refuses a name that matches an existing one after trimming, and content comes
 * back byte for byte. Change and delete report what the database really did. The fixture's open()
 * prepares and opens the database, and names() reads back the stored names. The verb tests drive
 * runTagsVerb through in-memory streams via runTags and check exit status, stdout and stderr.
 */
#include "customtags/tag_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/verbs.h"
#include "customtags/db_recordset.h"
#include "support/files.h"
#include "support/unprivileged_user.h"

using namespace tavrin::customtags;
namespace text = tavrin::text;
namespace fs = std::filesystem;
using tavrin::testsupport::readFile;

namespace {

class TagStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so different tests and
        // concurrent runs never share a folder.
        m_folder =
            fs::temp_directory_path() / ("tavrin_tags_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a crashed earlier run left behind, so every test starts from an empty
        // folder.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_file = tagDatabasePath(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    // Every test that stores tags calls this first; emptyTagDatabaseBytes is handed over as the
    // factory that supplies the bytes of a new file.
    void open() {
        const text::Status prepared = prepareTagDatabase(m_db, m_file, emptyTagDatabaseBytes);
        ASSERT_TRUE(prepared) << prepared.message();
        ASSERT_TRUE(m_db.isOpen()) << m_db.lastErrorText();
    }
    // Names come back in the order readTagList gives them, which the tests compare against the
    // order of adding.
    std::vector<std::string> names() {
        std::vector<std::string> r;
        const auto list = readTagList(m_db);
        for (const TagItem& t : list.value()) r.push_back(t.name);
        return r;
    }

    fs::path m_folder, m_file;
    DbConnection m_db;
};

TEST_F(TagStoreTest, PreparationWritesAMissingFileOnceAndNeverTouchesAnExistingOne) {
    EXPECT_FALSE(fs::exists(m_folder / "dat"));
    int asked = 0;
    // The counting factory shows how often preparation asks for new file bytes: exactly once here,
    // because the file is missing.
    const text::Status prepared = prepareTagDatabase(m_db, m_file, [&] {
        ++asked;
        return emptyTagDatabaseBytes();
    });
    ASSERT_TRUE(prepared) << prepared.message();
    ASSERT_TRUE(m_db.isOpen()) << m_db.lastErrorText();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(readTagList(m_db).value().empty());
    const std::string written = readFile(m_file);
    EXPECT_EQ(written, emptyTagDatabaseBytes());

    // A second showing neither rewrites the file nor opens again.
    const auto handle = m_db.handle();
    // A factory returning "x" would write a wrong file if it were called; asked staying at 1 and
    // the handle staying the same show that the open connection was kept as it was.
    EXPECT_TRUE(prepareTagDatabase(m_db, m_file, [&] {
        ++asked;
        return std::string("x");
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_db.handle(), handle);

    // A damaged file stays as it is; the operations report it.
    m_db.close();
    std::ofstream(m_file, std::ios::binary | std::ios::trunc)
        << "garbage that is no database at all, not even close";
    const std::string damaged = readFile(m_file);
    const text::Status refused = prepareTagDatabase(m_db, m_file, emptyTagDatabaseBytes);
    EXPECT_EQ(refused.message(), kMsgDamaged);
    EXPECT_FALSE(m_db.isOpen());
    EXPECT_EQ(readFile(m_file), damaged);
    // The connection stays closed after the refusal, so every operation meets the damaged state;
    // only delete words its failure differently, naming the tag it was given.
    EXPECT_EQ(addTag(m_db, "a", "b").message, kMsgDamaged);
    EXPECT_EQ(changeTag(m_db, "1", "b").message, kMsgDamaged);
    EXPECT_EQ(readTagContent(m_db, "1"), std::nullopt);
    EXPECT_EQ(deleteTag(m_db, "1", "a").message, "删除：a 失败！");
    EXPECT_EQ(readTagList(m_db).message(), kMsgDamaged);
}

TEST_F(TagStoreTest, AddRefusesDuplicatesByTrimmedNameAndStoresTheNameAsTyped) {
    open();
    // The stored name keeps its spaces, while the cases below are compared against its trimmed
    // form "head".
    ASSERT_EQ(addTag(m_db, " head ", "<h1>").message, kMsgAdded);
    const struct {
        const char* name;
        bool added;
    } cases[] = {
        {"head", false},  {" head", false}, {"　head　", false},                  // full-width spaces
        {"", false},      {"   ", false},   {"　", false},       {"Head", true},  // letter case counts
        {"head\t", true},  // only the two spaces are trimmed
    };
    // A refused add must give kMsgDuplicate with focusName set, and an accepted one kMsgAdded with
    // focusName clear; empty and blank names are refused with the duplicate message too.
    for (const auto& c : cases) {
        const TagOutcome r = addTag(m_db, c.name, "x");
        EXPECT_EQ(r.stored, c.added) << '"' << c.name << '"';
        EXPECT_EQ(r.message, c.added ? kMsgAdded : kMsgDuplicate) << '"' << c.name << '"';
        EXPECT_EQ(r.focusName, !c.added) << '"' << c.name << '"';
    }
    EXPECT_EQ(names(), (std::vector<std::string>{" head ", "Head", "head\t"}));
}

TEST_F(TagStoreTest, QuotesAndLineBreaksAreStoredExactly) {
    open();
    const std::string name = "it's 'quoted'";
    const std::string content =
        "{dede:arclist row='10' titlelen=\"30\"}\r\n<a href='[field:arcurl/]'>x</a>\r\n{/dede:arclist}";
    const TagOutcome added = addTag(m_db, name, content);
    ASSERT_TRUE(added.stored) << added.message;
    // The first tag in a new file gets id 1.
    EXPECT_EQ(added.newId, 1);
    EXPECT_EQ(names(), std::vector<std::string>{name});
    EXPECT_EQ(readTagContent(m_db, "1"), content);
    EXPECT_EQ(addTag(m_db, name, "y").message, kMsgDuplicate);

    // Text shaped like SQL must be stored as plain content; the name count staying at 1 shows no
    // row was removed.
    const std::string changed = "'; DELETE FROM tag; --'";
    EXPECT_EQ(changeTag(m_db, "1", changed).message, kMsgChanged);
    EXPECT_EQ(readTagContent(m_db, "1"), changed);
    EXPECT_EQ(names().size(), 1u);
    // A zero byte is content like any other, in a change as in an add.
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(changeTag(m_db, "1", withZero).message, kMsgChanged);
    EXPECT_EQ(readTagContent(m_db, "1"), withZero);
}

TEST_F(TagStoreTest, ChangeAndDeleteReportWhatReallyHappened) {
    open();
    addTag(m_db, "a", "one");
    addTag(m_db, "b", "two");

    // Setting a tag to the content it already has writes nothing and reports neither success nor
    // failure.
    const TagOutcome same = changeTag(m_db, "1", "one");
    EXPECT_FALSE(same.stored);
    EXPECT_EQ(same.message, "");  // unchanged: nothing shown, nothing written

    EXPECT_EQ(changeTag(m_db, "", "x").message, kMsgNothingPicked);
    EXPECT_EQ(deleteTag(m_db, "", "").message, kMsgNothingPicked);
    // Only digits count as an id, so this id is refused before it reaches the database.
    EXPECT_EQ(changeTag(m_db, "1 OR 1=1", "x").message, kMsgDamaged);  // ids are digits only
    EXPECT_FALSE(deleteTag(m_db, "1 OR 1=1", "a").stored);

    EXPECT_EQ(deleteTag(m_db, "2", "b").message, "成功删除：b！");
    // The second delete of the same id removes nothing, and says so.
    EXPECT_EQ(deleteTag(m_db, "2", "b").message, "删除：b 失败！");
    EXPECT_EQ(changeTag(m_db, "2", "again").message, kMsgChangeFailed);
    EXPECT_EQ(names(), std::vector<std::string>{"a"});

    // Ids are never reused, so a remembered id cannot reach a newer tag.
    ASSERT_TRUE(addTag(m_db, "c", "three").stored);
    // With ids 1 and 2 handed out and 2 deleted, the new tag c gets id 3, not 2.
    EXPECT_EQ(readTagList(m_db).value().back().id, 3);
}

struct TagsRun {
    int status;
    std::string out, err;
};

// The input text is what the verb reads from stdin, such as the content for add and set.
TagsRun runTags(const fs::path& programFolder, std::vector<std::string> args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    tavrin::CliContext ctx{in, out, err, programFolder};
    const int status = tavrin::cli::runTagsVerb(args, ctx);
    return TagsRun{status, out.str(), err.str()};
}

TEST_F(TagStoreTest, TagsVerbSaysWhatFailed) {
    // A file without the tag table: an empty one, or another program's database.
    fs::create_directories(m_file.parent_path());
    // Creates a zero-byte file: a file that exists but has no tag table.
    std::ofstream(m_file, std::ios::binary).flush();
    for (const auto& args : {std::vector<std::string>{"list"}, {"show", "x"}, {"add", "x"}}) {
        const TagsRun r = runTags(m_folder, args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "tavrin-cli tags: " + std::string(kMsgNoTagTable) + "\n") << args[0];
        EXPECT_EQ(r.out, "");
    }
    // No data folder can be made where a file has its name.
    const fs::path blocked = m_folder / "blocked";
    fs::create_directories(blocked);
    // A regular file named dat stands where the data folder would go, so creating the folder must
    // fail.
    std::ofstream(blocked / "dat") << "x";
    TagsRun r = runTags(blocked, {"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("无法创建文件夹：" + (blocked / "dat").string()), std::string::npos) << r.err;

    // A database the user may read but not write.
    fs::remove(m_file);
    // Starts from a fresh database holding one tag, kept, with the content old.
    ASSERT_EQ(runTags(m_folder, {"add", "kept"}, "old").status, 0);
    // Readable by everyone whatever the umask, writable by the owner alone.
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    // The folders need read and execute for others, so the unprivileged user can reach the file at
    // all.
    fs::permissions(m_folder, readable);
    fs::permissions(m_file.parent_path(), readable);
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    // The lambda folds both checks into 0 or 1, and that value comes back as readOnly.
    const int readOnly = tavrin::testing::asUnprivilegedUser([&] {
        const TagsRun set = runTags(m_folder, {"set", "1"}, "new");
        const TagsRun del = runTags(m_folder, {"delete", "1"});
        return set.status == 1 && set.err.find(kMsgReadOnly) != std::string::npos && del.status == 1 &&
                       del.err.find(kMsgReadOnly) != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(readOnly, 0);
    // The content is still old, so the refused set wrote nothing.
    EXPECT_EQ(runTags(m_folder, {"show", "kept"}).out, "old");
}

TEST_F(TagStoreTest, TagsVerb) {
    auto run = [&](std::vector<std::string> args, const std::string& input = {}) {
        return runTags(m_folder, std::move(args), input);
    };

    // Listing on a new folder succeeds with empty output and creates the database file as a side
    // effect.
    TagsRun r = run({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::exists(m_file));

    r = run({"add", "首页头部"}, "<title>{dede:global.cfg_webname/}</title>\r\n");
    EXPECT_EQ(r.status, 0);
    // add prints the new id on stdout and the success message on stderr.
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, std::string(kMsgAdded) + "\n");
    r = run({"add", " 首页头部 "}, "x");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavrin-cli tags: " + std::string(kMsgDuplicate) + "\n");
    EXPECT_EQ(r.out, "");
    // The refused duplicate used up no id, so this tag gets id 2, as the listing below shows.
    run({"add", "it's"}, "b");

    r = run({"list"});
    EXPECT_EQ(r.out, "1\t首页头部\n2\tit's\n");
    r = run({"show", "首页头部"});
    // show finds the tag by name and prints its content exactly, carriage return included.
    EXPECT_EQ(r.out, "<title>{dede:global.cfg_webname/}</title>\r\n");
    r = run({"show", "missing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());

    r = run({"set", "2"}, "new");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run({"show", "it's"}).out, "new");
    r = run({"set", "2"}, "new");
    EXPECT_EQ(r.status, 0);
    // The second set is unchanged content: exit status 0 with nothing on stderr, matching
    // changeTag's empty message.
    EXPECT_EQ(r.err, "");

    r = run({"delete", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "成功删除：it's！\n");
    r = run({"delete", "2"});
    EXPECT_EQ(r.status, 1);

    // Usage errors exit with 2, not 1: no verb, an unknown verb, show without a name, a
    // non-numeric or negative id, and list with an extra argument.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{}, {"nope"}, {"show"}, {"delete", "x"}, {"set", "-1"}, {"list", "x"}}) {
        r = run(bad);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
    r = run({"-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("list"), std::string::npos);
}

}  // namespace
