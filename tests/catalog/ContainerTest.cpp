// The catalog file's binary layout and the load's failure rows.
#include "support/TestCatalog.h"

#include "catalog/ContainerWriter.h"
#include "platform/Zlib.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zv::test {
namespace {

// A minimal data document with a CATALOG root, used as block 1 wherever a test only needs a
// catalog that loads.
const std::string kData = "<CATALOG OBJECTID=\"0\"><NAME>Root</NAME></CATALOG>";

// Encodes through the writer's own 32-bit encoder, so hand-built layouts use exactly the byte
// order of files the writer builds.
std::string Int32(int32_t v) {
    std::string s;
    ContainerWriter::AppendInt32(s, v);
    return s;
}

// Encodes the 16-bit flag that follows the four-byte magic, using the writer's own encoder.
std::string Int16(int16_t v) {
    std::string s;
    ContainerWriter::AppendInt16(s, v);
    return s;
}

// Counts the entries of /proc/self/fd, which only works on Linux; the iterator holds a descriptor
// of its own while listing, but two counts taken the same way cancel that out.
size_t OpenDescriptors() {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
         it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

// Every load reuses the one catalog pointer, so LoadError always reads the catalog the latest load
// left behind.
class ContainerTest : public ::testing::Test {
  protected:
    // Loads `bytes` as a catalog file and returns the error list ("" when it loaded).
    std::string LoadBytes(const std::string& bytes, bool* loaded = nullptr) {
        // The counter gives each load its own file name, so no load reads a file that an earlier
        // load in the same test wrote.
        std::string path = files.Write("c" + std::to_string(counter++) + ".tbe", bytes);
        bool ok = files.Load(path, catalog);
        if (loaded != nullptr)
            *loaded = ok;
        // The error list is returned whether or not `loaded` was asked for; an empty string is the
        // success case most tests check.
        return catalog->LoadError();
    }
    std::string LoadBuilt(const std::string& control, const std::vector<Block>& blocks,
                          bool compressControl = false) {
        // The control block is stored compressed only when `compressControl` is set; the blocks
        // are laid out by the writer.
        return LoadBytes(ContainerWriter::Build(control, compressControl, blocks));
    }

    TestCatalogs files;
    std::unique_ptr<CExplorerPricelist> catalog;
    int counter = 0;
};

// The catalog is made by hand rather than through files.Load, because the path it loads does not
// exist.
TEST_F(ContainerTest, MissingFileRecordsMessageAndCreatesNoDirectory) {
    catalog = std::make_unique<CExplorerPricelist>();
    EXPECT_FALSE(catalog->Load(files.Dir() + "/nope.tbe", files.TempDir()));
    EXPECT_EQ(catalog->LoadError(), "File doesn't exist");
    // A failed open leaves nothing in the temp directory it was given.
    EXPECT_TRUE(ListTree(files.TempDir()).empty());
    catalog.reset();
    // Destroying the catalog leaves the directory it was handed in place.
    EXPECT_TRUE(std::filesystem::exists(files.TempDir()));
}

TEST_F(ContainerTest, HeadAndControlFailures) {
    std::string good = ContainerWriter::Build(SimpleControl(), false, SimpleBlocks(kData));
    std::string damagedStream = ContainerWriter::Build(SimpleControl(), true, SimpleBlocks(kData));
    // The head is 10 bytes ("TBE " 4, flag 2, length 4), so byte 20 lies 10 bytes into the
    // compressed control stream and only the stream is damaged.
    damagedStream[20] ^= 0x55; // inside the control block's zlib stream
    // In "control not XML" the length 5 exactly covers "<oops", so only the XML parse fails. A
    // length of 5000 over the 4 bytes of "<a/>" fails while reading instead and gets the generic
    // message.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"lower-case magic", "tbe " + good.substr(4), "Invalid file header."},
        {"short file", "TBE", "Invalid file header."},
        {"empty file", "", "Invalid file header."},
        {"control not XML", "TBE " + Int16(0) + Int32(5) + "<oops" + Int32(0),
         "Corrupted control file."},
        {"damaged zlib stream", damagedStream, "Corrupted control file."},
        {"control length past the end", "TBE " + Int16(0) + Int32(5000) + "<a/>",
         "An unexpected error occurred."},
    };
    for (const Case& c : cases) {
        // Starts true so that the check below fails unless the load actually wrote false.
        bool loaded = true;
        EXPECT_EQ(LoadBytes(c.bytes, &loaded), c.message) << c.name;
        EXPECT_FALSE(loaded) << c.name;
    }
}

TEST_F(ContainerTest, PlainAndCompressedControlBlocksLoad) {
    for (bool compressed : {false, true}) {
        bool loaded = false;
        EXPECT_EQ(
            LoadBytes(ContainerWriter::Build(SimpleControl(), compressed, SimpleBlocks(kData)),
                      &loaded),
            "");
        EXPECT_TRUE(loaded);
        // The root name shows the data block was found through the directory, not just that the
        // head parsed.
        EXPECT_EQ(NodeName(catalog->DocumentElement()), "CATALOG");
    }
    // Any non-zero flag means compressed.
    std::string bytes = ContainerWriter::Build(SimpleControl(), true, SimpleBlocks(kData));
    // Byte 4 is the first byte of the flag after the magic; 7 replaces the value the writer put
    // there and must still read as compressed.
    bytes[4] = 7;
    bool loaded = false;
    LoadBytes(bytes, &loaded);
    EXPECT_TRUE(loaded);
}

TEST_F(ContainerTest, OffsetsAreOneBasedPositions) {
    // Hand-made layout with padding before the blocks, so a 0-based reader would miss them.
    std::string control = SimpleControl();
    std::string head = "TBE " + Int16(0) + Int32(static_cast<int32_t>(control.size())) + control;
    std::string padding(37, 'x');
    std::string data = kData;
    std::string xsl = kRootXsl;
    std::string dataStored = ContainerWriter::StoredForm(data, true);
    // The directory is a 4-byte count followed by two 12-byte entries, each holding an id, an
    // offset and a length.
    size_t directorySize = 4 + 2 * 12;
    // dataPos is the 0-based index of the data block's first byte, after the head, the directory
    // and the 37 padding bytes.
    int32_t dataPos = static_cast<int32_t>(head.size() + directorySize + padding.size());
    int32_t xslPos = dataPos + static_cast<int32_t>(dataStored.size());
    // Each entry writes position + 1. The data entry's length leaves out the first 4 bytes of the
    // stored form, the inflated size that sits ahead of the stream, as in the declared-size test
    // below.
    std::string file = head + Int32(2) + Int32(1) + Int32(dataPos + 1) +
                       Int32(static_cast<int32_t>(dataStored.size() - 4)) + Int32(2) +
                       Int32(xslPos + 1) + Int32(static_cast<int32_t>(xsl.size())) + padding +
                       dataStored + xsl;
    bool loaded = false;
    EXPECT_EQ(LoadBytes(file, &loaded), "");
    EXPECT_TRUE(loaded);
}

// The cut sits at 3.6: 3.6, 2.99, a non-numeric major and a missing major or minor all load, while
// 3.7, 4.0 and 99 are refused. A non-empty VERSION_TEXT replaces the default message, and an empty
// one keeps it.
TEST_F(ContainerTest, VersionTestAtThreeSix) {
    struct Case {
        const char* version;
        const char* text;
        bool accepted;
        const char* message;
    } cases[] = {
        {"MAJOR=\"3\" MINOR=\"6\"", nullptr, true, ""},
        {"MAJOR=\"3\" MINOR=\"7\"", nullptr, false,
         "This catalog requires a newer version of ORX Zavizedu."},
        {"MAJOR=\"2\" MINOR=\"99\"", nullptr, true, ""},
        {"MAJOR=\"4\" MINOR=\"0\"", "<VERSION_TEXT>Get 4.0</VERSION_TEXT>", false, "Get 4.0"},
        {"MAJOR=\"99\"", "<VERSION_TEXT></VERSION_TEXT>", false,
         "This catalog requires a newer version of ORX Zavizedu."},
        {"MAJOR=\"x\" MINOR=\"9\"", nullptr, true, ""},
        {"MINOR=\"7\"", nullptr, true, ""},
        {"MAJOR=\"3\"", nullptr, true, ""},
    };
    for (const Case& c : cases) {
        std::string extra = std::string("<VERSION ") + c.version + "/>" + (c.text ? c.text : "");
        // Starts opposite to the expected outcome, so the later check cannot pass by accident.
        bool loaded = !c.accepted;
        EXPECT_EQ(
            LoadBytes(ContainerWriter::Build(SimpleControl(extra), false, SimpleBlocks(kData)),
                      &loaded),
            c.message)
            << c.version;
        EXPECT_EQ(loaded, c.accepted) << c.version;
    }
}

TEST_F(ContainerTest, DirectoryFailuresAreUnexpectedErrors) {
    const std::string unexpected = "An unexpected error occurred.";
    // Duplicate ids.
    EXPECT_EQ(
        LoadBuilt(SimpleControl(), {{1, kData, true}, {2, kRootXsl, false}, {2, kRootXsl, false}}),
        unexpected);
    // An ID with no entry, an empty directory, and a control document without DATA.
    EXPECT_EQ(LoadBuilt(SimpleControl(), {{2, kRootXsl, false}}), unexpected);
    // An empty directory: the data block named by the control document has no entry.
    EXPECT_EQ(LoadBuilt(SimpleControl(), {}), unexpected);
    // This control document has a TOC but no DATA element.
    EXPECT_EQ(LoadBuilt("<DATAFILE><TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC></DATAFILE>",
                        {{2, kRootXsl, false}}),
              unexpected);
}

TEST_F(ContainerTest, DeclaredSizesAreCheckedBeforeUse) {
    const std::string unexpected = "An unexpected error occurred.";
    std::string control = SimpleControl();
    std::string head = "TBE " + Int16(0) + Int32(static_cast<int32_t>(control.size())) + control;
    std::string stream = ZlibCompress(kData);
    int32_t streamLength = static_cast<int32_t>(stream.size());
    // count is the directory count. offsetDelta shifts the data entry's offset, length is the
    // stream length the entry lists, and declared is the 4-byte inflated size written just before
    // the stream.
    auto file = [&](int32_t count, int32_t offsetDelta, int32_t length, int32_t declared) {
        // Block 1's size field starts right after the head, the 4-byte count and two 12-byte
        // entries (24). The XSL block follows that field's 4 bytes and the stream.
        int32_t blockPos = static_cast<int32_t>(head.size()) + 4 + 24;
        int32_t xslPos = blockPos + 4 + streamLength;
        return head + Int32(count) + Int32(1) + Int32(blockPos + 1 + offsetDelta) + Int32(length) +
               Int32(2) + Int32(xslPos + 1) + Int32(static_cast<int32_t>(strlen(kRootXsl))) +
               Int32(declared) + stream + kRootXsl;
    };
    // The unaltered layout must load first, so that each case below fails only because of its one
    // changed field.
    bool loaded = false;
    ASSERT_EQ(LoadBytes(file(2, 0, streamLength, static_cast<int32_t>(kData.size())), &loaded), "");
    ASSERT_TRUE(loaded);
    // For "offset zero", the offset is blockPos + 1 - head.size() - 29 = head.size() + 29 -
    // head.size() - 29 = 0. The ratio case is one byte over streamLength * 1000, and (1 << 30) + 1
    // is one byte over 1 GiB.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"negative size", file(2, 0, streamLength, -1)},
        {"size over 1 GiB", file(2, 0, streamLength, (1 << 30) + 1)},
        {"size over 1000 times the stream", file(2, 0, streamLength, streamLength * 1000 + 1)},
        {"length past the end", file(2, 0, 1 << 20, 100)},
        {"offset zero", file(2, -static_cast<int32_t>(head.size()) - 29, streamLength, 100)},
        {"negative offset", file(2, -100000, streamLength, 100)},
        {"zero length", file(2, 0, 0, 100)},
        {"negative length", file(2, 0, -5, 100)},
        {"count in the millions", file(20000000, 0, streamLength, 100)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadBytes(c.bytes, &loaded), unexpected) << c.name;
        EXPECT_FALSE(loaded) << c.name;
    }
}

TEST_F(ContainerTest, MessagesAreKeptInOrderAndOnlyFirstFailureAddsUnexpected) {
    // A duplicate support (load goes on), then a TOC without ROOT (load fails).
    std::string control =
        "<DATAFILE><DATA><CATALOG ID=\"1\"/></DATA><SUPPORT><FILE SRC=\"a\" ID=\"3\"/>"
        "<FILE SRC=\"A\" ID=\"3\"/></SUPPORT><TOC><IMG SRC=\"i.png\" ID=\"3\"/></TOC></DATAFILE>";
    // 'a' and 'A' count as the same support name, and the second is the one reported. The root
    // failure follows on its own CRLF-separated line, with no generic line added.
    EXPECT_EQ(LoadBuilt(control, {{1, kData, false}, {3, "bytes", false}}),
              "Duplicate support item 'A'\r\nCouldn't load tree root doc");
    // A recorded message stands when a run-time error follows.
    std::string control2 = "<DATAFILE><SUPPORT><FILE SRC=\"a\" ID=\"3\"/><FILE SRC=\"a\" ID=\"3\"/>"
                           "</SUPPORT><DATA><CATALOG ID=\"9\"/></DATA></DATAFILE>";
    // Block 9 has no entry, yet only the duplicate line appears: the generic line is not appended
    // after a message already recorded.
    EXPECT_EQ(LoadBuilt(control2, {{3, "x", false}}), "Duplicate support item 'a'");
}

// Each load below leaves by a different path: success, bad magic, a control "<a>" that is not
// well-formed, a missing XSL block, and a refused version.
TEST_F(ContainerTest, FileIsClosedOnEveryWayOut) {
    size_t before = OpenDescriptors();
    LoadBuilt(SimpleControl(), SimpleBlocks(kData));
    LoadBytes("tbe nonsense");
    LoadBytes("TBE " + Int16(0) + Int32(3) + "<a>");
    LoadBuilt(SimpleControl(), {{1, kData, true}});
    LoadBuilt(SimpleControl("<VERSION MAJOR=\"9\"/>"), SimpleBlocks(kData));
    // The last catalog is destroyed first, so the count shows only descriptors that the loads
    // themselves left open.
    catalog.reset();
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
} // namespace zv::test
