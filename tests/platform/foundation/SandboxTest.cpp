#include "platform/foundation/Sandbox.h"
#include "support/TestHome.h"

#include <filesystem>

namespace fs = std::filesystem;
using platform::Sandbox;

class SandboxTest : public testsupport::QuorbelTest { };

TEST_F(SandboxTest, FoldersLieUnderTheChosenHome)
{
    for (auto dir : { Sandbox::documents(), Sandbox::library(), Sandbox::caches(), Sandbox::tmp() }) {
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        EXPECT_EQ(dir.rfind(home.path(), 0), 0u) << dir;
    }
    EXPECT_EQ(fs::path(Sandbox::caches()).lexically_relative(home.path()), fs::path("Library/Caches"));
}

TEST_F(SandboxTest, HomeComesFromArgumentsBeforeEnvironment)
{
    std::string fromArgs = home.path() + "/args-home";
    setenv("QUORBEL_HOME", (home.path() + "/env-home").c_str(), 1);
    char prog[] = "QuorbelApp", flag[] = "--home";
    std::vector<char> value(fromArgs.begin(), fromArgs.end());
    value.push_back('\0');
    char* argv[] = { prog, flag, value.data() };
    Sandbox::configure(3, argv);
    EXPECT_EQ(Sandbox::home(), fromArgs);

    char* noArgs[] = { prog };
    Sandbox::configure(1, noArgs);
    EXPECT_EQ(Sandbox::home(), home.path() + "/env-home");
    unsetenv("QUORBEL_HOME");
}

TEST_F(SandboxTest, AppGroupNamesCannotLeaveTheContainersFolder)
{
    auto inside = fs::path(home.path()) / "AppGroups";
    for (std::string group : { "group.com.quorbel", "../../etc", "..", "a/b" }) {
        auto dir = fs::path(Sandbox::appGroupContainer(group));
        EXPECT_EQ(dir.parent_path(), inside) << group;
    }
}
