#include "platform/foundation/Keychain.h"
#include "support/TestHome.h"

#include "platform/foundation/AtomicFile.h"

#include <sys/stat.h>

using platform::Keychain;

class KeychainTest : public testsupport::QuorbelTest { };

TEST_F(KeychainTest, PasswordsRoundTripInAFileOnlyTheUserCanRead)
{
    ASSERT_TRUE(Keychain::setPassword("first", "com.quorbel.app", "deviceUUID"));
    ASSERT_TRUE(Keychain::setPassword("5F0E-密码", "com.quorbel.app", "deviceUUID"));
    ASSERT_TRUE(Keychain::setPassword("other", "com.quorbel.app", "mail"));

    EXPECT_EQ(Keychain::passwordForService("com.quorbel.app", "deviceUUID"), "5F0E-密码");
    EXPECT_EQ(Keychain::passwordForService("com.quorbel.app", "mail"), "other");
    EXPECT_FALSE(Keychain::passwordForService("com.quorbel.app", "absent"));
    EXPECT_FALSE(Keychain::passwordForService("elsewhere", "deviceUUID"));

    struct stat st {};
    ASSERT_EQ(stat(Keychain::path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((home.path() + "/Library/Keychain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(Keychain::deletePasswordForService("com.quorbel.app", "deviceUUID"));
    EXPECT_FALSE(Keychain::passwordForService("com.quorbel.app", "deviceUUID"));
    EXPECT_EQ(Keychain::passwordForService("com.quorbel.app", "mail"), "other");
    EXPECT_TRUE(Keychain::deletePasswordForService("com.quorbel.app", "deviceUUID"));
}

TEST_F(KeychainTest, DamagedFileReadsAsNoItemsAndCanBeWrittenAgain)
{
    ASSERT_TRUE(platform::AtomicFile::write(Keychain::path(), "{\"svc\": {\"acc\": ", 0600));
    EXPECT_FALSE(Keychain::passwordForService("svc", "acc"));
    ASSERT_TRUE(Keychain::setPassword("p", "svc", "acc"));
    EXPECT_EQ(Keychain::passwordForService("svc", "acc"), "p");
    EXPECT_FALSE(Keychain::setPassword("bad\xff", "svc", "acc"));
    EXPECT_EQ(Keychain::passwordForService("svc", "acc"), "p");
}
