// Libraries opened on first use: a missing library or call is a clear reason, never a null
// pointer to call.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/services/SharedLibrary.h"

using namespace vr;

// Opens real and absent shared libraries by file name and binds calls from them into typed
// function pointers. A failed open or a failed bind turns ok() false and leaves its reason in
// error().
TEST(SharedLibraryTest, BindsTheCallsOfALibraryAndNamesWhatIsMissing) {
    SharedLibrary libc("libc.so.6");
    ASSERT_TRUE(libc.ok()) << libc.error();
    decltype(&std::strlen) length = nullptr;
    libc.Bind(length, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("horde"), 5u);
    EXPECT_TRUE(libc.ok());

    // Starts as a usable pointer, so the null check proves that the failed Bind cleared it.
    decltype(&std::strlen) missing = &std::strlen;
    libc.Bind(missing, "no_such_call_in_libc");
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(libc.ok());
    EXPECT_NE(libc.error().find("libc.so.6 has no no_such_call_in_libc"), std::string::npos) << libc.error();

    SharedLibrary absent("libvrshooter-absent.so.1");
    EXPECT_FALSE(absent.ok());
    EXPECT_NE(absent.error().find("libvrshooter-absent.so.1 cannot be loaded"), std::string::npos) << absent.error();
    decltype(&std::strlen) none = &std::strlen;
    absent.Bind(none, "strlen");
    EXPECT_EQ(none, nullptr);
}
