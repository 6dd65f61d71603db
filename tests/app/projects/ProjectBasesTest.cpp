/*
 * Checks when the notice for returning to the project module's root is posted, and that the
 * composer tints the navigation bar for a project and gives the usual colour back on leaving.
 */
#include "KanbanBoardScreenFixture.h"

#include "SDK/customViews/KVDUI.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationBar.h"
#include "projects/KVDGetTextAndFileAndPhotoViewController.h"
#include "projects/KVDNavigatorController.h"

namespace projectclienttest {

class ProjectBasesTest : public TaskScreenFixture { };

TEST_F(ProjectBasesTest, TheReturnToTheModuleRootComesAtOnceOrASecondLater)
{
    int posts = 0;
    // The callback refers to the local counter, so the observer must be removed before the test
    // returns.
    platform::NotificationCenter::defaultCenter().addObserver(&posts, KVDNavigatorController::kShouldPopToProjectRootNotification,
        [&posts](const platform::Notification&) { ++posts; });
    KVDNavigatorController::popToProjectRootImmediately(true);
    clock.advance(0.01);
    EXPECT_EQ(posts, 1);
    KVDNavigatorController::popToProjectRootImmediately(false);
    // The clock stands at 0.9 and then 1.1 seconds after the call, on either side of the
    // one-second delay.
    clock.advance(0.9);
    EXPECT_EQ(posts, 1);
    clock.advance(0.2);
    EXPECT_EQ(posts, 2);
    platform::NotificationCenter::defaultCenter().removeObserver(&posts);
}

TEST_F(ProjectBasesTest, TheProjectComposerShowsGreenForAProjectOnly)
{
    for (const bool project : { true, false }) {
        SCOPED_TRACE(project);
        auto composer = std::make_shared<KVDGetTextAndFileAndPhotoViewController>();
        composer->setIsProject(project);
        push(composer);
        EXPECT_EQ(navigation->navigationBar()->tintColor(), project ? KVDGreen() : QRBBlue());
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        // Popping in each round also makes the next one start from the blue bar.
        navigation->popViewController(false);
        driver->settle();
        EXPECT_EQ(navigation->navigationBar()->tintColor(), QRBBlue()) << "blue again when it goes";
    }
}

} // namespace projectclienttest
