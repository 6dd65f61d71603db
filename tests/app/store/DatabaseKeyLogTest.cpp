/*
 * Checks that no database key shows up in the log when files are opened under a key that does not
 * match, or when the keychain file is damaged. Each test sets a known key, starts a capture,
 * provokes the messages and passes the captured text to one shared check. Both also require that
 * something was logged, so a silent log cannot pass.
 */
#include "SignedInStoreTest.h"
#include "app/RawStoreKey.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"


namespace {

const std::string kFirstKey = "dbkey-4c1e88a0f2b7d315aa90e61c7b2f";
const std::string kSecondKey = "dbkey-93be0d57c4a1f68e2d0b7c3a95e4";

class DatabaseKeyLogTest : public SignedInStoreTest {
    ProductBuiltInDatabaseKey builtInKey;

protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        platform::Log::setMinimumLevel(platform::Log::Level::Debug);
    }
    void TearDown() override
    {
        SignedInStoreTest::TearDown();
        platform::Log::setMinimumLevel(platform::Log::Level::Info);
    }

    void expectNoKeyIn(const std::string& text)
    {
        // The default key is searched for as well, because the damaged keychain test falls back to
        // it. Wrapping it in std::string gives the braced list a single element type, without
        // which the loop does not compile.
        for (const std::string& key : { kFirstKey, kSecondKey, std::string(LocalCache::kDefaultDatabaseKey) })
            EXPECT_EQ(text.find(key), std::string::npos) << "a database key reached the log:\n" << text;
    }
};

} // namespace

TEST_F(DatabaseKeyLogTest, FilesThatDoNotOpenWithTheKeyAreLoggedWithoutIt)
{
    ASSERT_TRUE(LocalCache::setDatabaseKey(kFirstKey));
    ASSERT_TRUE(store.openCommonDB());
    ASSERT_TRUE(store.openIMDB());
    store.storeValueForKey("v", "k");
    store.closeDB();

    platform::Log::Capture capture;
    // Every file now fails its first query under the new key, then also
    // under the default one once the setting is gone.
    for (const std::string& key : { kSecondKey, std::string() }) {
        ASSERT_TRUE(LocalCache::setDatabaseKey(key));
        ASSERT_TRUE(store.openCommonDB());
        ASSERT_TRUE(store.openIMDB());
        store.storeValueForKey("v", "k");
        store.closeDB();
        // Back on the first key, the common file just written under the other one mismatches
        // again.
        ASSERT_TRUE(LocalCache::setDatabaseKey(kFirstKey));
        ASSERT_TRUE(store.openCommonDB());
        store.closeDB();
    }

    const auto entries = capture.entries();
    std::size_t movedAside = 0;
    for (const auto& e : entries)
        movedAside += e.message.find("does not open with the database key") != std::string::npos;
    // Two databases in each of two passes give 2 x 2 = 4; reopening the common one can add more.
    EXPECT_GE(movedAside, 4u) << capture.text();
    expectNoKeyIn(capture.text());
}

TEST_F(DatabaseKeyLogTest, DamagedKeychainIsLoggedWithoutTheKey)
{
    ASSERT_TRUE(LocalCache::setDatabaseKey(kFirstKey));
    const auto text = platform::AtomicFile::read(platform::Keychain::path()).value_or("");
    ASSERT_NE(text.find(kFirstKey), std::string::npos);
    // Cutting the last character damages the file but leaves the key in it. The assertion above
    // also ends the test on an empty read, where size() - 1 would wrap round.
    ASSERT_TRUE(platform::AtomicFile::write(platform::Keychain::path(), text.substr(0, text.size() - 1), 0600));

    platform::Log::Capture capture;
    EXPECT_EQ(LocalCache::databaseKey(), LocalCache::kDefaultDatabaseKey);
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_FALSE(capture.entries().empty());
    expectNoKeyIn(capture.text());
}
