/*
 * Checks the locked array and dictionary and the recursive condition, both on one thread and with
 * several at once. A thread that holds a container's lock may call the same container again, which
 * lets blocks passed to lockAndDo or the enumerations read it, while other threads wait until the
 * block ends. Copies hold their own contents, so changing one leaves the other alone. The threaded
 * tests join their threads before they read the final contents.
 */
#include "SDK/utils/NSRecursiveCondition.h"
#include "SDK/utils/QRBThreadSafeArray.h"
#include "SDK/utils/QRBThreadSafeDictionary.h"
#include "support/TestHome.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(QRBThreadSafeArray, OperationsAndRefusedIndexes)
{
    QRBThreadSafeArray<std::string> list({ "a", "b" });
    list.addObject("c");
    EXPECT_TRUE(list.insertObject("z", 0));
    // With four elements, index 9 is refused and the list stays as it was. Index 4, one past the
    // end, is refused in the same way by the calls below.
    EXPECT_FALSE(list.insertObject("late", 9));
    EXPECT_EQ(list.array(), (std::vector<std::string> { "z", "a", "b", "c" }));
    EXPECT_EQ(list.objectAtIndex(3), "c");
    EXPECT_EQ(list.objectAtIndex(4), std::nullopt);
    EXPECT_FALSE(list.removeObjectAtIndex(4));
    EXPECT_FALSE(list.replaceObjectAtIndex(4, "x"));
    list.addObject("a");
    list.removeObject("a");  // every equal element
    EXPECT_EQ(list.array(), (std::vector<std::string> { "z", "b", "c" }));
    EXPECT_EQ(list.indexOfObject("c"), 2u);
    EXPECT_EQ(list.indexOfObjectPassingTest([](const std::string& s, std::size_t) { return s == "b"; }), 1u);
    list.sortUsingComparator([](const std::string& x, const std::string& y) { return x < y; });
    EXPECT_EQ(list.firstObject(), "b");
    EXPECT_EQ(list.lastObject(), "z");
    list.removeLastObject();
    // Sorting left b, c, z. Removing the last element takes z, and this call takes b, so only c
    // remains.
    list.removeObjectsInArray({ "b" });
    EXPECT_EQ(list.array(), (std::vector<std::string> { "c" }));
    list.removeAllObjects();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.lastObject(), std::nullopt);
}

TEST(QRBThreadSafeArray, CopiesAreIndependentAndEqualityComparesContents)
{
    QRBThreadSafeArray<int> a({ 1, 2 });
    QRBThreadSafeArray<int> copy = a;
    EXPECT_TRUE(copy == a);
    copy.addObject(3);
    EXPECT_EQ(a.count(), 2u);
    EXPECT_FALSE(copy == a);
    EXPECT_TRUE(a == a);
    // The copy has to bring its own lock; with a shared one, work on the copy would hold up users
    // of the original.
    EXPECT_NE(&copy.lock(), &a.lock());
}

TEST(QRBThreadSafeArray, BlocksUnderTheLockMayReadTheSameContainer)
{
    QRBThreadSafeArray<int> list({ 1, 2, 3 });
    std::size_t seen = 0;
    // count and objectAtIndex lock again on the thread that already holds the lock, which would
    // hang with a plain mutex. The result is 3 + 1 = 4.
    list.lockAndDo([&] { seen = list.count() + static_cast<std::size_t>(*list.objectAtIndex(0)); });
    EXPECT_EQ(seen, 4u);
    int sum = 0;
    list.enumerateObjectsUsingBlock([&](const int& v, std::size_t, bool& stop) {
        sum += v + static_cast<int>(list.count());
        // Setting stop ends the loop after the current element, so 3 is never visited: (1 + 3) +
        // (2 + 3) = 9.
        stop = v == 2;
    });
    EXPECT_EQ(sum, 1 + 3 + 2 + 3);
}

TEST(QRBThreadSafeArray, CompoundWorkInLockAndDoIsAtomicForOtherThreads)
{
    QRBThreadSafeArray<int> list;
    std::atomic<bool> inside { false };
    std::atomic<bool> added { false };
    // The thread object lives outside the block so that it can be joined after the lock is
    // released. Joining inside would hang, since the thread waits for that lock.
    std::thread adder;
    std::size_t countAfterRefill = 0;
    list.lockAndDo([&] {
        inside = true;
        adder = std::thread([&] {
            list.addObject(99);
            added = true;
        });
        // The other thread is held off for as long as the block runs.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until)
            ASSERT_FALSE(added.load());
        list.setArray({ 1, 2, 3 });
        countAfterRefill = list.count();
    });
    adder.join();
    EXPECT_EQ(countAfterRefill, 3u);
    // 99 comes last because its add got the lock only after the block ended. Added before
    // setArray, it would have been replaced with the rest.
    EXPECT_EQ(list.array(), (std::vector<int> { 1, 2, 3, 99 }));
}

TEST(QRBThreadSafeArray, ConcurrentWritersAndReadersLoseNothing)
{
    QRBThreadSafeArray<int> list;
    QRBThreadSafeDictionary<int, int> table;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // i stays below 10000, so t * 10000 + i differs for every thread and round. That
                // makes 8 * 2000 = 16000 distinct keys in the table.
                list.addObject(t * 10000 + i);
                // The value comes first and the key second, so i is stored under the unique
                // number.
                table.setObject(i, t * 10000 + i);
                (void)list.count();
                (void)table.objectForKey(i);
                if (i % 100 == 0) {
                    QRBThreadSafeArray<int> snapshot = list;  // copying while others write
                    (void)snapshot.count();
                    (void)table.allValues();
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(list.count(), 16000u);
    EXPECT_EQ(table.count(), 16000u);
}

TEST(QRBThreadSafeArray, OppositeEqualityTestsAtOnceDoNotDeadlock)
{
    QRBThreadSafeArray<int> a({ 1 });
    QRBThreadSafeArray<int> b({ 1 });
    std::atomic<int> equal { 0 };
    // The two threads name the same pair in opposite order. If a comparison locked its left side
    // and then its right, each thread could hold one lock and wait forever for the other.
    std::thread t1([&] {
        for (int i = 0; i < 5000; ++i)
            equal += a == b;
    });
    std::thread t2([&] {
        for (int i = 0; i < 5000; ++i)
            equal += b == a;
    });
    t1.join();
    t2.join();
    EXPECT_EQ(equal.load(), 10000);
}

TEST(QRBThreadSafeDictionary, OperationsCopiesAndEquality)
{
    QRBThreadSafeDictionary<std::string, int> table({ { "a", 1 } });
    table.setObject(2, "b");
    // Storing under a key that exists replaces the value, so "a" goes from 1 to 3 and the count
    // stays 2.
    table.setObject(3, "a");
    EXPECT_EQ(table.objectForKey("a"), 3);
    EXPECT_EQ(table.objectForKey("none"), std::nullopt);
    EXPECT_EQ(table.allKeys(), (std::vector<std::string> { "a", "b" }));
    // The values follow the order of the keys, not of insertion: 3 for "a", then 2 for "b".
    EXPECT_EQ(table.allValues(), (std::vector<int> { 3, 2 }));
    EXPECT_EQ(table.keysOfEntriesPassingTest([](const std::string&, const int& v) { return v > 2; }),
        (std::vector<std::string> { "a" }));
    table.addEntriesFromDictionary({ { "c", 4 } });
    // The unknown key "zz" is ignored, which leaves "a" and "c".
    table.removeObjectsForKeys({ "b", "zz" });

    QRBThreadSafeDictionary<std::string, int> copy = table;
    EXPECT_TRUE(copy == table);
    copy.removeObjectForKey("a");
    EXPECT_FALSE(copy == table);
    EXPECT_EQ(table.count(), 2u);

    int visited = 0;
    table.enumerateKeysAndObjectsUsingBlock([&](const std::string&, const int&, bool& stop) {
        // The count is 2 and stop ends the loop after one entry, so visited is 2; a second visit
        // would make it 4.
        visited += static_cast<int>(table.count());
        stop = true;
    });
    EXPECT_EQ(visited, 2);
    // Holding the lock across both calls keeps other threads from seeing the table empty in
    // between.
    table.lockAndDo([&] {
        table.removeAllObjects();
        table.setDictionary({ { "x", 9 } });
    });
    EXPECT_EQ(table.dictionary(), (std::map<std::string, int> { { "x", 9 } }));
}

TEST(NSRecursiveCondition, RecursiveLockAndTimedWait)
{
    NSRecursiveCondition condition;
    condition.setName("general");
    EXPECT_EQ(condition.name(), "general");
    {
        std::lock_guard outer(condition);
        std::lock_guard inner(condition);  // the owner may take it again
    }
    condition.lock();
    auto start = std::chrono::steady_clock::now();
    // The deadline is in seconds since 1970, like the one computed for the waiter below, so 1.0
    // has long passed and the wait returns false at once.
    EXPECT_FALSE(condition.waitUntilDate(1.0));  // a deadline in the past
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    condition.unlock();

    std::atomic<bool> ready { false };
    std::atomic<bool> woken { false };
    // A plain bool is enough: only the waiter writes it, and it is read after the join.
    bool wokeBeforeDeadline = false;
    std::thread waiter([&] {
        condition.lock();
        // This is set with the lock held, so once the main thread sees it, it can get the lock
        // only when the waiter has begun to wait. The signal therefore cannot come too early.
        ready = true;
        double deadline = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + 30;
        // A wait may end without a signal, so woken is checked again each time; a false result
        // means the 30 seconds ran out and ends the loop.
        while (!woken) {
            wokeBeforeDeadline = condition.waitUntilDate(deadline);
            if (!wokeBeforeDeadline)
                break;
        }
        condition.unlock();
    });
    ASSERT_TRUE(testsupport::runUntil([&] { return ready.load(); }));
    condition.lock();  // the waiter holds it until it waits
    woken = true;
    condition.signal();
    condition.unlock();
    waiter.join();
    EXPECT_TRUE(wokeBeforeDeadline);
}

namespace {

struct Member {
    std::string cid;
    bool operator==(const Member& o) const { return cid == o.cid; }
};

} // namespace

TEST(QRBThreadSafeArray, SharedModelsCompareByValue)
{
    auto a = std::make_shared<Member>(Member { "1" });
    auto b = std::make_shared<Member>(Member { "2" });
    QRBThreadSafeArray<std::shared_ptr<Member>> list({ a, b, a });
    // A separate object with the same cid: comparing the pointers would not find it, so a match
    // shows that the objects behind them were compared.
    auto sameAsA = std::make_shared<Member>(Member { "1" });
    EXPECT_TRUE(list.containsObject(sameAsA));
    EXPECT_TRUE(list == QRBThreadSafeArray<std::shared_ptr<Member>>({ sameAsA, b, sameAsA }));
    list.removeObject(sameAsA);
    // Both entries for a are gone. std::vector compares shared pointers by address, which works
    // here because the list still holds the same b.
    EXPECT_EQ(list.array(), (std::vector { b }));
}
