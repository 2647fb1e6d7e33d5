// Preparing side data: which file a lookup reads, and the inflated copy of a .tbr file.
#include "support/TestCatalog.h"

#include "catalog/ContainerWriter.h"
#include "catalog/SideDataFile.h"
#include "platform/Files.h"
#include "platform/Zlib.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zv::test {
namespace {

// Builds the bytes of a .tbr file holding the given document.
std::string SideData(const std::string& document) {
    return ContainerWriter::StoredForm(document, true);
}

// Writes a 32-bit declared size ahead of a raw stream, so the damaged cases can set the size and
// the stream separately.
std::string WithSize(int32_t size, const std::string& stream) {
    std::string out;
    ContainerWriter::AppendInt32(out, size);
    return out + stream;
}

class SideDataFileTest : public ::testing::Test {
  protected:
    // The inflated copy always goes to Serial.xml in the temp directory.
    std::string Copy() const { return files.TempDir() + "/Serial.xml"; }

    TestCatalogs files;
};

TEST_F(SideDataFileTest, PlainFileIsReadAsItIsAndNothingIsInflated) {
    std::string xml = files.Write("Stock List.xml", "<A/>");
    files.Write("Stock List.tbr", SideData("<B/>"));
    // "%20" in the requested path decodes to a space. The existing .xml is returned as is, even
    // though a .tbr of the same name is there.
    EXPECT_EQ(PrepareSideData(files.Dir() + "/Stock%20List.xml", {files.Dir()}, files.TempDir()),
              xml);
    EXPECT_FALSE(FileExists(Copy()));
}

TEST_F(SideDataFileTest, TbrIsInflatedIntoTheCopyAndEachPreparationReplacesIt) {
    files.Write("one.tbr", SideData("<ONE>first</ONE>"));
    // 3 * 256 * 1024 + 17 = 786449 bytes, enough to need more than one inflate output buffer.
    std::string big(3 * 256 * 1024 + 17, 'x'); // several output buffers
    files.Write("two words.tbr", SideData("<TWO>" + big + "</TWO>"));

    EXPECT_EQ(PrepareSideData(files.Dir() + "/one.xml", {files.Dir()}, files.TempDir()), Copy());
    EXPECT_EQ(ReadWholeFile(Copy()), "<ONE>first</ONE>");
    // A temp directory given with a trailing slash yields the same copy path. The second
    // preparation overwrites the first copy.
    EXPECT_EQ(
        PrepareSideData(files.Dir() + "/two%20words.xml", {files.Dir()}, files.TempDir() + "/"),
        Copy());
    EXPECT_EQ(ReadWholeFile(Copy()), "<TWO>" + big + "</TWO>");
    struct stat st {};
    ASSERT_EQ(::stat(Copy().c_str(), &st), 0);
    // The copy is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SideDataFileTest, NothingToReadWhenNeitherFileExists) {
    EXPECT_EQ(PrepareSideData(files.Dir() + "/absent.xml", {files.Dir()}, files.TempDir()), "");
    // A path with no directory part finds nothing and returns an empty string.
    EXPECT_EQ(PrepareSideData("a", {files.Dir()}, files.TempDir()), "");
}

// Every damaged form must give an empty result and leave no copy behind. That covers a wrong
// length or stream and a declared size that differs from the inflated size by one either way.
TEST_F(SideDataFileTest, DamagedSideDataGivesNothingToRead) {
    const std::string document = "<STOCK>" + std::string(5000, 'y') + "</STOCK>";
    const std::string stream = ZlibCompress(document);
    const int32_t size = static_cast<int32_t>(document.size());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"stream cut short", WithSize(size, stream.substr(0, stream.size() - 9))},
        {"stream without its checksum", WithSize(size, stream.substr(0, stream.size() - 2))},
        {"bytes after the stream", WithSize(size, stream + "junk")},
        {"declared size too large", WithSize(size + 1, stream)},
        {"declared size too small", WithSize(size - 1, stream)},
        {"negative size", WithSize(-1, stream)},
        {"not zlib", WithSize(size, std::string(200, 'z'))},
        {"header only", WithSize(size, "")},
        {"shorter than a header", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names are bad0, bad1 and so on, taken from each case's index in the array.
        std::string name = std::string("bad") + std::to_string(&c - cases);
        files.Write(name + ".tbr", c.bytes);
        EXPECT_EQ(
            PrepareSideData(files.Dir() + "/" + name + ".xml", {files.Dir()}, files.TempDir()), "");
        EXPECT_FALSE(FileExists(Copy()));
    }
}

// A symlink at the copy path must be replaced by a regular file. Its target keeps its content, and
// lstat checks the link itself rather than what it points to.
TEST_F(SideDataFileTest, LinkPlantedAtTheCopyIsReplacedNotFollowed) {
    std::string victim = files.Write("victim.txt", "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), Copy().c_str()), 0);
    files.Write("s.tbr", SideData("<S/>"));
    EXPECT_EQ(PrepareSideData(files.Dir() + "/s.xml", {files.Dir()}, files.TempDir()), Copy());
    EXPECT_EQ(ReadWholeFile(victim), "keep me");
    struct stat st {};
    ASSERT_EQ(::lstat(Copy().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadWholeFile(Copy()), "<S/>");
}

} // namespace
} // namespace zv::test
