/*
 * Checks delivery through a notification center: handlers registered under a name run in
 * registration order, a sender given at registration narrows what arrives, and removing an owner
 * drops its handlers. The second test changes the center from inside a handler, so delivery has to
 * cope with removals and with a nested post while it is under way.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversInRegistrationOrderFilteredBySender)
{
    NotificationCenter center;
    int ownerA = 0, ownerB = 0, sender = 0, otherSender = 0;
    std::vector<std::string> calls;
    center.addObserver(&ownerA, "kProfileChanged", [&](const Notification& n) {
        calls.push_back("A:" + n.userInfo.value("who", ""));
    });
    // The last argument limits this handler to posts from sender. The first post comes from
    // otherSender, so it yields "A:x" alone; the second matches and yields "A:y", then "B".
    center.addObserver(&ownerB, "kProfileChanged", [&](const Notification&) { calls.push_back("B"); }, &sender);
    center.addObserver(&ownerB, "other", [&](const Notification&) { calls.push_back("other"); });

    center.post("kProfileChanged", &otherSender, Json { { "who", "x" } });
    center.post("kProfileChanged", &sender, Json { { "who", "y" } });
    EXPECT_EQ(calls, (std::vector<std::string> { "A:x", "A:y", "B" }));

    calls.clear();
    center.removeObserver(&ownerA);
    center.post("kProfileChanged", &sender);
    center.post("other");
    EXPECT_EQ(calls, (std::vector<std::string> { "B", "other" }));
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalledAndHandlersMayPost)
{
    NotificationCenter center;
    int first = 0, second = 0;
    int secondCalls = 0, nested = 0;
    center.addObserver(&first, "n", [&](const Notification&) {
        // Second is registered for "n" but has not been reached yet, so its removal must take
        // effect within the running post.
        center.removeObserver(&second);
        center.post("nested");
    });
    center.addObserver(&second, "n", [&](const Notification&) { ++secondCalls; });
    center.addObserver(&first, "nested", [&](const Notification&) { ++nested; });
    center.post("n");
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(nested, 1);
}
