// Truncated, damaged and hostile catalogs: every load ends cleanly, within its budget, and
// writes only below its own support directory.
#include "support/TestCatalog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <utility>

namespace zv::test {
namespace {

// A small split catalog with one fragment, a compressed support file, a view stylesheet, a tree
// root stylesheet and a tree image. The image reuses the support file's block 4. This is the base
// that the cut and flipped-byte tests damage.
std::string SampleCatalog() {
    std::string root =
        "<CATALOG OBJECTID=\"0\"><SEC OBJECTID=\"1\"><NAME>Bolts</NAME><FR OBJECTID=\"5\"/>"
        "</SEC></CATALOG>";
    std::string fragment = "<X><ITEM OBJECTID=\"50\"><NAME>M6 bolt</NAME></ITEM></X>";
    std::string view =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"*\"><p><xsl:value-of select=\"NAME\"/></p></xsl:template>"
        "</xsl:stylesheet>";
    std::string control =
        "<DATAFILE><VERSION MAJOR=\"3\" MINOR=\"0\"/><DATA><SPLIT TAGNAME=\"FR\"/>"
        "<CATALOG OBJECTID=\"0\" ID=\"1\" COMPRESSED=\"1\"/><FRAGMENT ID=\"3\" OBJECTID=\"5\" "
        "COMPRESSED=\"1\"/>"
        "</DATA><SUPPORT><FILE SRC=\"style.css\" ID=\"4\" COMPRESSED=\"1\"/><XSL SRC=\"c.xsl\" "
        "ID=\"5\"/></SUPPORT>"
        "<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"5\" "
        "COMPRESSED=\"0\"/></VIEW></VIEWS>"
        "<TOC><XSL ID=\"2\" ROOT=\"1\"/><IMG SRC=\"i.png\" ID=\"4\" COMPRESSED=\"1\"/></TOC>"
        "<SEARCH><QUERY><ITEM/></QUERY></SEARCH></DATAFILE>";
    // The control block is compressed as well, so damage can also land inside the control stream.
    return ContainerWriter::Build(control, true,
                                  {{1, root, true},
                                   {2, kRootXsl, false},
                                   {3, fragment, true},
                                   {4, "body { color: black }", true},
                                   {5, view, false}});
}

class CorruptionTest : public ::testing::Test {
  protected:
    // Loads the bytes and checks the outcome is one of the clean ones.
    void LoadAndCheck(const std::string& bytes, const std::string& what) {
        std::string path = files.Write("damaged.tbe", bytes);
        std::unique_ptr<CExplorerPricelist> catalog;
        bool loaded = files.Load(path, catalog);
        if (!loaded) {
            // A fragment that fails to merge ends the load without a message of its own.
            bool fragmentFailure = !catalog->Fragments().empty();
            EXPECT_TRUE(!catalog->LoadError().empty() || fragmentFailure) << what;
        }
        std::string supportDir = catalog->SupportDir();
        catalog.reset();
        EXPECT_TRUE(ListTree(files.TempDir()).empty()) << what;
        // Only the damaged file and the temp directory may exist, so nothing was written outside
        // the support area.
        EXPECT_EQ(ListTree(files.Dir()), (std::vector<std::string>{"damaged.tbe", "temp"})) << what;
        // Lets CutAtEveryLength prove that every length was tried.
        ++runs;
    }

    TestCatalogs files;
    int runs = 0;
};

TEST_F(CorruptionTest, TheUndamagedSampleLoads) {
    std::string path = files.Write("good.tbe", SampleCatalog());
    std::unique_ptr<CExplorerPricelist> catalog;
    ASSERT_TRUE(files.Load(path, catalog)) << catalog->LoadError();
    EXPECT_EQ(catalog->Query("//ITEM").size(), 1u);
}

TEST_F(CorruptionTest, CutAtEveryLength) {
    std::string bytes = SampleCatalog();
    // Lengths run from 0 to size - 1, so every cut file is at least one byte short.
    for (size_t length = 0; length < bytes.size(); ++length)
        LoadAndCheck(bytes.substr(0, length), "cut at " + std::to_string(length));
    EXPECT_EQ(runs, static_cast<int>(bytes.size()));
}

TEST_F(CorruptionTest, FlippedBytesEverywhere) {
    std::string bytes = SampleCatalog();
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each byte is flipped in its lowest bit, its highest bit and all eight bits.
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            LoadAndCheck(damaged, "byte " + std::to_string(i) + " mask " + std::to_string(mask));
        }
    }
}

// Bytes of the regular files below `dir`, each file counted once however many names it has.
int64_t UniqueBytesBelow(const std::string& dir, int* names) {
    // Keyed by device and inode, so hard links add their size once while `names` counts every
    // name.
    std::set<std::pair<dev_t, ino_t>> seen;
    int64_t bytes = 0;
    *names = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st {};
        // lstat does not follow symbolic links, so links are never counted. Files named .lock are
        // left out of both counts.
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            entry.path().filename() == ".lock")
            continue;
        ++*names;
        if (seen.insert({st.st_dev, st.st_ino}).second)
            bytes += st.st_size;
    }
    return bytes;
}

// Starts the process's peak resident size over from its present size.
bool ResetPeakMemory() {
    // Only works on Linux; returns whether the stream is still good after the flush, so the caller
    // can stop when the reset did not happen.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}
// The process's peak resident size, in MB, since the last ResetPeakMemory.
int64_t PeakMemoryMb() {
    // Returns -1 when no VmHWM line is found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 is a prefix test. substr(6) drops "VmHWM:", and stoll skips the
        // spaces and stops before " kB"; the kB figure divided by 1024 gives MB.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) / 1024;
    }
    return -1;
}

// Bytes in one MiB, 1,048,576.
constexpr int64_t kMb = 1 << 20;
const char* const kUnexpected = "An unexpected error occurred.";
// Only compared as the start of the error, since the rest of the message carries figures.
const char* const kTooMuch = "An unexpected error occurred.\r\nThe catalog would unpack more than";

// One catalog built to make the loader do far more work than its size suggests, with the outcome
// it must have.
struct Hostile {
    const char* what;
    std::string control;
    std::vector<Block> blocks;
    bool loads;
    std::string error; // the whole message; or its start when `errorIsStart`
    bool errorIsStart;
    int fileNames;      // regular files left in the support directory
    int64_t maxWritten; // bytes, each file counted once
    // Overwrites the size field of the first block's stored form; see WithDeclaredSize.
    int32_t forgedSize; // when not 0, the size block 1 declares
};

std::string Repeat(int count, const std::function<std::string(int)>& item) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += item(i);
    return out;
}

std::vector<Hostile> HostileCatalogs() {
    // Compresses well, but not past the ratio a single block may have.
    std::mt19937 bits(13);
    std::string oneMb(kMb, 'z');
    // Indices 0, 500, ... 1,048,500 give 2,098 random letters in 1 MB of 'z'.
    for (size_t i = 0; i < oneMb.size(); i += 500)
        oneMb[i] = static_cast<char>('a' + bits() % 26);
    std::string emptyElements = "<X>";
    // Appends "<E/>" until the text is at least 1 MB long.
    while (emptyElements.size() < kMb)
        emptyElements += "<E/>";
    emptyElements += "</X>";
    // The 1 MB text sits inside a comment, so the sheet is over 1 MB yet has nothing in it.
    const std::string bigSheet = "<xsl:stylesheet version=\"1.0\" "
                                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><!--" +
                                 oneMb + "--></xsl:stylesheet>";
    const std::string root = "<CATALOG OBJECTID=\"0\"><FR OBJECTID=\"5\"/></CATALOG>";
    const std::string toc = "<TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC>";

    // A stream that does not compress, to declare more than the whole file's budget (500 times
    // its size) with no more than the 1,000 times its own length one block may claim.
    std::string noise(200 * 1024, '\0');
    // Random bytes, so the 200 KiB stream barely shrinks when compressed.
    for (char& c : noise)
        c = static_cast<char>(bits());

    std::vector<Hostile> cases;
    // Block 3 is named by 1,000 fragments. The load must fail with the generic message alone and
    // leave no file behind.
    cases.push_back({"1,000 fragments naming one 1 MB block",
                     "<DATAFILE><DATA><SPLIT TAGNAME=\"FR\"/><CATALOG OBJECTID=\"0\" ID=\"1\"/>" +
                         Repeat(1000,
                                [](int i) {
                                    return "<FRAGMENT ID=\"3\" OBJECTID=\"" +
                                           std::to_string(5 + i) + "\" COMPRESSED=\"1\"/>";
                                }) +
                         "</DATA>" + toc + "</DATAFILE>",
                     {{1, root, false}, {2, kRootXsl, false}, {3, emptyElements, true}},
                     false,
                     kUnexpected,
                     false,
                     0,
                     0,
                     0});
    // 2,000 names with at most kMb unique bytes: the 2,000 support files must share one file's
    // storage, since separate copies would count 2,000 MB.
    cases.push_back({"2,000 support files naming one 1 MB block",
                     SimpleControl("<SUPPORT>" +
                                   Repeat(2000,
                                          [](int i) {
                                              return "<FILE SRC=\"f" + std::to_string(i) +
                                                     ".bin\" ID=\"3\" "
                                                     "COMPRESSED=\"1\"/>";
                                          }) +
                                   "</SUPPORT>"),
                     {{1, root, true}, {2, kRootXsl, false}, {3, oneMb, true}},
                     true,
                     "",
                     false,
                     2000,
                     kMb,
                     0});
    // The same sharing is expected for 2,000 tree images, which go to the support directory too.
    cases.push_back({"2,000 tree images naming one 1 MB block",
                     "<DATAFILE><DATA><CATALOG ID=\"1\"/></DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/>" +
                         Repeat(2000,
                                [](int i) {
                                    return "<IMG SRC=\"i" + std::to_string(i) +
                                           ".png\" ID=\"3\" COMPRESSED=\"1\"/>";
                                }) +
                         "</TOC></DATAFILE>",
                     {{1, root, false}, {2, kRootXsl, false}, {3, oneMb, true}},
                     true,
                     "",
                     false,
                     2000,
                     kMb,
                     0});
    // Each read counts, not only the first; the support file written before is removed.
    cases.push_back(
        {"1,000 views reading one 1 MB stylesheet",
         SimpleControl("<SUPPORT><FILE SRC=\"s.bin\" ID=\"4\" COMPRESSED=\"1\"/></SUPPORT><VIEWS>" +
                       Repeat(1000,
                              [](int i) {
                                  return "<VIEW DISPLAY=\"1\" DEFAULT=\"0\" NAME=\"v" +
                                         std::to_string(i) +
                                         "\"><XSL ID=\"3\" COMPRESSED=\"1\"/></VIEW>";
                              }) +
                       "</VIEWS>"),
         {{1, root, true}, {2, kRootXsl, false}, {3, bigSheet, true}, {4, oneMb, true}},
         false,
         kTooMuch,
         true,
         0,
         0,
         0});
    // The noise stream is a little over 204,800 bytes, so 1,000 times its length is about 205 MB
    // and 150 MB passes the per-block ratio. The file is about 205 KB, though, and 500 times that
    // is about 102 MB, which 150 MB exceeds.
    cases.push_back({"one block declaring 150 MB",
                     SimpleControl(),
                     {{1, noise, true}, {2, kRootXsl, false}},
                     false,
                     kTooMuch,
                     true,
                     0,
                     0,
                     150 * kMb});
    return cases;
}

// The same file with the inflated size that the compressed block `content` declares forged.
std::string WithDeclaredSize(std::string file, const std::string& content, int32_t size) {
    // The compressed stored form begins with the 4-byte declared size, so its first 4 bytes are
    // the ones replaced.
    size_t at = file.find(ContainerWriter::StoredForm(content, true));
    std::string declared;
    ContainerWriter::AppendInt32(declared, size);
    file.replace(at, 4, declared);
    return file;
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps freed memory in quarantine (256 MB) before it is reused.
constexpr int64_t kMemoryBoundMb = 400;
#else
// The limit on peak growth, in MB, during one load.
constexpr int64_t kMemoryBoundMb = 100;
#endif

TEST(UnpackBudgetTest, HostileCatalogsStayWithinTheBudget) {
    TestCatalogs files;
    int number = 0;
    for (const Hostile& c : HostileCatalogs()) {
        // The control is stored uncompressed, so WithDeclaredSize can find the block's stored form
        // unchanged in the file.
        std::string bytes = ContainerWriter::Build(c.control, false, c.blocks);
        if (c.forgedSize != 0)
            bytes = WithDeclaredSize(bytes, c.blocks.at(0).content, c.forgedSize);
        std::string path = files.Write("h" + std::to_string(number++) + ".tbe", bytes);

        // The peak is reset and a baseline read just before the load, so peakMb - baseMb covers
        // this load alone.
        ASSERT_TRUE(ResetPeakMemory()) << c.what;
        int64_t baseMb = PeakMemoryMb();
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CExplorerPricelist> catalog;
        bool loaded = files.Load(path, catalog);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int64_t peakMb = PeakMemoryMb();

        EXPECT_EQ(loaded, c.loads) << c.what << ": " << catalog->LoadError();
        if (c.errorIsStart)
            EXPECT_EQ(catalog->LoadError().substr(0, c.error.size()), c.error) << c.what;
        else
            EXPECT_EQ(catalog->LoadError(), c.error) << c.what;
        EXPECT_LT(seconds, 10.0) << c.what;
        // Far below what unpacking each use (1 GB and more, or 150 MB at once) would take.
        EXPECT_LT(peakMb - baseMb, kMemoryBoundMb) << c.what;
        int names = 0;
        // Bytes are counted once per inode against maxWritten, while names counts every regular
        // file.
        EXPECT_LE(UniqueBytesBelow(files.TempDir(), &names), c.maxWritten) << c.what;
        EXPECT_EQ(names, c.fileNames) << c.what;
        if (loaded) {
            // Every support file and tree image on disk holds the whole 1 MB block.
            for (const auto& support : catalog->Supports())
                ASSERT_EQ(std::filesystem::file_size(support.second.FullPath()), kMb) << c.what;
            for (const std::string& image : catalog->TreeImages())
                ASSERT_EQ(std::filesystem::file_size(catalog->SupportFilePath(image)), kMb);
        }
        catalog.reset();
        // The temp directory must be empty once the catalog is destroyed, whatever the load did.
        EXPECT_TRUE(ListTree(files.TempDir()).empty()) << c.what;
    }
}

} // namespace
} // namespace zv::test
