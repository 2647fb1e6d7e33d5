// Private temporary directories: what a crashed run leaves is removed by the next one, and
// nothing else is.
#include "platform/PrivateTempDir.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zv {
namespace {

namespace fs = std::filesystem;

// Points TMPDIR at a folder of the test's own for its lifetime.
class OwnTempLocation {
  public:
    OwnTempLocation() {
        const char* old = std::getenv("TMPDIR");
        if (old != nullptr)
            old_ = old;
        setenv("TMPDIR", outer_.Path().c_str(), 1);
    }
    ~OwnTempLocation() {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::string Path() const { return outer_.Path(); }

  private:
    PrivateTempDir outer_; // made before TMPDIR changes
    std::optional<std::string> old_;
};

// The directory a run made before it died without cleaning up.
std::string CrashedRunsDirectory() {
    int pipes[2];
    EXPECT_EQ(::pipe(pipes), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto* dir = new PrivateTempDir; // never destroyed: the run "crashes"
        (void)!::write(pipes[1], dir->Path().c_str(), dir->Path().size());
        ::_exit(0);
    }
    ::close(pipes[1]);
    char path[4096] = {};
    (void)!::read(pipes[0], path, sizeof path - 1);
    ::close(pipes[0]);
    ::waitpid(child, nullptr, 0);
    return path;
}

TEST(PrivateTempDirTest, AbandonedDirectoriesGoAndNothingElse) {
    OwnTempLocation location;
    const std::string crashed = CrashedRunsDirectory();
    ASSERT_FALSE(crashed.empty());
    ASSERT_TRUE(fs::exists(crashed + "/.lock"));
    MakePrivateDirectory(crashed + "/TMP0-");
    WriteNewFile(crashed + "/TMP0-/page.htm", "x");

    PrivateTempDir living; // this run's own
    // Look-alikes that are not abandoned runs of ours.
    const std::string foreign = location.Path() + "/zavizedu-nolock";
    MakePrivateDirectory(foreign);
    const std::string elsewhere = location.Path() + "/elsewhere";
    MakePrivateDirectory(elsewhere);
    WriteNewFile(elsewhere + "/.lock", "");
    const std::string linked = location.Path() + "/zavizedu-linked";
    fs::create_symlink(elsewhere, linked);
    const std::string other = location.Path() + "/zavizedu-XYZ";
    MakePrivateDirectory(other);

    RemoveAbandonedTempDirs();
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_TRUE(fs::exists(living.Path() + "/.lock"));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(elsewhere + "/.lock"));
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::exists(other));
}

TEST(PrivateTempDirTest, PrivateAndRemovedWithItsContents) {
    std::string path;
    {
        PrivateTempDir dir;
        path = dir.Path();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        WriteNewFile(path + "/file", "x");
    }
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace zv
