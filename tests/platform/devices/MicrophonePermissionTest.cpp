/*
 * Drives the record permission through a first question, a repeated one and a change made in
 * between. Requests go through one helper, which holds the test until the callback has run and
 * returns what it was told and on which thread. The permission is static state, so it is reset
 * before each case and again when the fixture goes.
 */
#include "platform/devices/Microphone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/Guarded.h"
#include "support/TestHome.h"

using platform::Microphone;

namespace {

class MicrophonePermissionTest : public testsupport::QuorbelTest {
protected:
    ~MicrophonePermissionTest() override { Microphone::resetRecordPermission(); }

    struct Answer {
        bool given = false;
        bool granted = false;
        std::thread::id thread;
    };
    // Asks and waits for the answer, which comes on a thread of its own.
    Answer ask()
    {
        // Shared with the callback, so the answer outlives this frame if the wait gives up first.
        auto answer = std::make_shared<platform::Guarded<Answer>>();
        Microphone::requestRecordPermission([answer](bool granted) {
            answer->set({ true, granted, std::this_thread::get_id() });
        });
        EXPECT_TRUE(testsupport::runUntil([&] { return answer->get(&Answer::given); }));
        return answer->get();
    }
};

TEST_F(MicrophonePermissionTest, TheUserIsAskedOnceAndTheAnswerComesFromAnotherThread)
{
    struct Case {
        bool userSays;
        Microphone::Permission kept;
    };
    for (const Case& c : { Case { true, Microphone::Permission::Granted }, Case { false, Microphone::Permission::Denied } }) {
        Microphone::resetRecordPermission();
        EXPECT_EQ(Microphone::recordPermission(), Microphone::Permission::Undetermined);
        Microphone::setUserAnswer(c.userSays);
        const Answer first = ask();
        EXPECT_EQ(first.granted, c.userSays);
        EXPECT_NE(first.thread, std::this_thread::get_id());
        EXPECT_EQ(Microphone::recordPermission(), c.kept);
        // Asked again: the kept answer, whatever the user would say now.
        Microphone::setUserAnswer(!c.userSays);
        EXPECT_EQ(ask().granted, c.userSays);
    }
    // Changed in the settings meanwhile.
    Microphone::setRecordPermission(Microphone::Permission::Granted);
    // The loop ended with Denied kept, so this yes shows that the stored refusal no longer counts.
    EXPECT_TRUE(ask().granted);
}

} // namespace
