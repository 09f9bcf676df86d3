/*
 * Tests SharedLibrary and loadCalls. loadCalls tries library names in order and lets a fill
 * callback bind each function pointer of a calls struct. It returns a result that carries a
 * message on failure. The C library's strlen serves as the symbol that exists.
 */
#include "text/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tavrin::text {
namespace {

struct StringCalls {
    decltype(&std::strlen) length;
};

TEST(SharedLibraryTest, BindsCallsOnceFromTheFirstNameThatLoads) {
    // fill returns bind's result, so one symbol that is missing fails the whole load.
    const auto fill = [](SharedLibrary& lib, StringCalls& calls) { return lib.bind(calls.length, "strlen"); };
    // The first name cannot load, so success shows that loadCalls moved on to the next name.
    const auto calls = loadCalls<StringCalls>({"libtavrin-no-such.so.9", "libc.so.6"}, fill);
    ASSERT_TRUE(calls) << calls.message();
    ASSERT_NE(*calls, nullptr);
    EXPECT_EQ((*calls)->length("abc"), 3u);
}

TEST(SharedLibraryTest, MissingLibraryOrSymbolIsNamedInTheReason) {
    SharedLibrary missing({"libtavrin-no-such.so.9"});
    EXPECT_FALSE(missing.loaded());
    EXPECT_NE(missing.error().find("无法加载 libtavrin-no-such.so.9"), std::string::npos) << missing.error();
    void (*call)() = nullptr;
    EXPECT_FALSE(missing.bind(call, "strlen"));

    struct Calls {
        void (*absent)();
    };
    const auto fill = [](SharedLibrary& lib, Calls& calls) {
        return lib.bind(calls.absent, "tavrin_absent_call");
    };
    const auto first = loadCalls<Calls>({"libc.so.6"}, fill);
    EXPECT_FALSE(first);
    EXPECT_EQ(first.message(), "libc.so.6 中没有 tavrin_absent_call（库的版本太旧？）");
    const auto again = loadCalls<Calls>({"libc.so.6"}, fill);  // the first answer is kept
    EXPECT_FALSE(again);
    EXPECT_EQ(again.message(), "libc.so.6 中没有 tavrin_absent_call（库的版本太旧？）");
}

}  // namespace
}  // namespace tavrin::text
