// One side-data record lookup in a generated stock file of about 500 MB, against the floor:
// zlib inflate plus a libxml2 SAX parse with empty handlers of the same data. Each side runs
// in a fresh process so that its peak memory (VmHWM via getrusage) is its own. The generated
// files are removed at the end.
#include "catalog/CExplorerPricelist.h"
#include "catalog/ContainerWriter.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"
#include "platform/RandomAccessFile.h"
#include "platform/XmlLibrary.h"
#include "search/SaxLookup.h"

#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Generation stops on the first record that brings the XML total to at least this size, so the
// file slightly exceeds 500 MB.
constexpr long long kTargetBytes = 500LL * 1000 * 1000;
// Serves as the threshold for flushing pending text, the deflate output buffer size and the read
// size in the floor run.
constexpr size_t kChunk = 256 * 1024;
const char* const kWarehouses[] = {"Leeds", "Bremen", "Portfield", "Lyon", "Gdansk"};

// Example: i = 0 gives "1000Z-M3X0". Since i % 9000 and i / 9000 together determine i, every
// non-negative i yields a distinct key, so a key matches exactly one record.
std::string Number(long long i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lldZ-M%lldX%lld", 1000 + i % 9000, 3 + i % 21,
                  i / 9000);
    return buffer;
}

// The number appears twice, as bare text directly under STOCK and inside NUMBER. Each record ends
// with a newline.
std::string Record(long long i) {
    std::string number = Number(i);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "<STOCK>%s<NUMBER>%s</NUMBER><QTY>%lld</QTY><UNIT>packs</UNIT>"
                  "<WAREHOUSE>%s</WAREHOUSE><BIN>%c-%02lld-%lld</BIN></STOCK>\n",
                  number.c_str(), number.c_str(), (i * 7919) % 1000, kWarehouses[i % 5],
                  static_cast<char>('A' + i % 6), i % 97, i % 9);
    return buffer;
}

// Writes the stock document straight through a deflate stream into a .tbr file; returns the
// number of the record in the middle.
long long GenerateSideData(const std::string& tbrPath, long long& xmlBytes) {
    std::FILE* out = std::fopen(tbrPath.c_str(), "wb");
    if (out == nullptr)
        throw std::runtime_error("cannot create " + tbrPath);
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    std::vector<unsigned char> buffer(kChunk);
    // The .tbr layout is a 4-byte uncompressed size followed by the raw deflate stream. RunFloor
    // starts reading at offset 4 for this reason.
    std::fwrite("\0\0\0\0", 1, 4, out); // the size, filled in at the end
    // deflate is called again while it fills the whole output buffer, because a full buffer means
    // output may still be pending. With Z_FINISH the same loop drains the stream.
    auto feed = [&](const std::string& text, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            std::fwrite(buffer.data(), 1, buffer.size() - stream.avail_out, out);
        } while (stream.avail_out == 0);
    };
    std::string pending = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n<STOCKLIST>\n";
    long long records = 0;
    xmlBytes = 0;
    while (xmlBytes + static_cast<long long>(pending.size()) < kTargetBytes) {
        pending += Record(records++);
        // Records collect in `pending` until at least kChunk bytes, so deflate sees large inputs
        // rather than one record at a time.
        if (pending.size() >= kChunk) {
            xmlBytes += static_cast<long long>(pending.size());
            feed(pending, Z_NO_FLUSH);
            pending.clear();
        }
    }
    pending += "</STOCKLIST>\n";
    xmlBytes += static_cast<long long>(pending.size());
    feed(pending, Z_FINISH);
    deflateEnd(&stream);
    std::string header;
    // About 500 million fits in int32, whose limit is roughly 2.1 billion; a much larger
    // kTargetBytes would not.
    zv::ContainerWriter::AppendInt32(header, static_cast<int32_t>(xmlBytes));
    std::fseek(out, 0, SEEK_SET);
    std::fwrite(header.data(), 1, 4, out);
    if (std::fclose(out) != 0)
        throw std::runtime_error("cannot write " + tbrPath);
    // Records are numbered from 0, so records / 2 is the middle one's index. Number() turns it
    // into the key main looks up.
    return records / 2;
}

// The floor: inflate the .tbr in pieces and hand them to a SAX parse that does nothing.
int RunFloor(const std::string& tbrPath) {
    zv::EnsureXmlLibrary();
    zv::RandomAccessFile file(tbrPath);
    // The handler starts zeroed, and then the SAX2 defaults are installed. With startDocument and
    // endDocument cleared and no-op element and text callbacks, no tree is built and the parse
    // only tokenises.
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startDocument = nullptr;
    sax.endDocument = nullptr;
    sax.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int,
                            const xmlChar**, int, int, const xmlChar**) {};
    sax.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    sax.ignorableWhitespace = sax.characters;
    // A push parser with no initial bytes; each inflated piece is handed to it as soon as it is
    // produced.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOENT);
    z_stream stream{};
    inflateInit(&stream);
    std::vector<unsigned char> out(64 * 1024);
    std::string in;
    int64_t position = 4;
    int status = Z_OK;
    // New input is read only once inflate has consumed the previous piece. The loop ends on
    // Z_STREAM_END, an inflate error, or the end of the file.
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            int64_t length = std::min<int64_t>(kChunk, file.Size() - position);
            if (length <= 0)
                break;
            in = file.ReadAt(position, length);
            position += length;
            stream.next_in = reinterpret_cast<Bytef*>(in.data());
            stream.avail_in = static_cast<uInt>(in.size());
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        xmlParseChunk(ctxt, reinterpret_cast<const char*>(out.data()),
                      static_cast<int>(out.size() - stream.avail_out), 0);
    }
    xmlParseChunk(ctxt, nullptr, 0, 1);
    // A file that ends before Z_STREAM_END leaves the loop through the break with status Z_OK, and
    // so counts as a failure, as does malformed XML.
    bool ok = status == Z_STREAM_END && ctxt->wellFormed != 0;
    inflateEnd(&stream);
    if (ctxt->myDoc != nullptr)
        xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    return ok ? 0 : 1;
}

// The lookup as the viewer runs it, on a small catalog; prints the result.
int RunLookup(const std::string& catalogPath, const std::string& tempDir,
              const std::string& sideData, const std::string& key) {
    zv::CExplorerPricelist catalog;
    if (!catalog.Load(catalogPath, tempDir))
        return 1;
    zv::SaxLookup(catalog, sideData, "STOCK", key, tempDir);
    // A missing QUERY node makes the child exit with 1, which main reports as a failed run.
    xmlNodePtr query = catalog.SingleNode("/ROOT/QUERY");
    if (query == nullptr)
        return 1;
    std::printf("  found: %s\n", zv::NodeXml(query).c_str());
    return 0;
}

struct ChildRun {
    double seconds = 0;
    long peakKb = 0;
    // Stays -1 when the child did not exit normally, for example when it was killed by a signal.
    int status = -1;
};

// The argv pointers borrow the strings in `args`, which outlive execv. Re-executing /proc/self/exe
// runs this same binary, whose main dispatches on --floor or --lookup. The measured time includes
// fork, exec and process startup.
ChildRun RunChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execv("/proc/self/exe", argv.data());
        // Reached only if execv fails. _exit skips the parent's atexit handlers and stdio flushing
        // in the child.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the child's own resource usage. On Linux ru_maxrss is its peak resident set in
    // kilobytes.
    wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    // Child modes are dispatched before any setup, so child processes never regenerate the data.
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0)
        return RunFloor(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "--lookup") == 0)
        return RunLookup(argv[2], argv[3], argv[4], argv[5]);

    zv::PrivateTempDir dir;
    std::string tbr = dir.Path() + "/stock.tbr";
    std::string temp = dir.Path() + "/temp";
    zv::MakePrivateDirectory(temp);
    std::string catalog = dir.Path() + "/small.tbe";
    // A minimal catalog with one compressed entry, a ROOT holding an X object, on which the lookup
    // is run.
    zv::WriteNewFile(catalog,
                     zv::ContainerWriter::Build(
                         "<DATAFILE><DATA><CATALOG ID=\"1\" COMPRESSED=\"1\"/></DATA></DATAFILE>",
                         false, {{1, "<ROOT OBJECTID=\"0\"><X OBJECTID=\"1\"/></ROOT>", true}}));

    auto start = std::chrono::steady_clock::now();
    long long xmlBytes = 0;
    long long middle = GenerateSideData(tbr, xmlBytes);
    std::printf("generated %.1f MB of XML, %.1f MB .tbr, in %.1f s\n", xmlBytes / 1e6,
                zv::RandomAccessFile(tbr).Size() / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    std::string key = Number(middle);
    std::string self = argv[0];
    ChildRun bestFloor;
    ChildRun bestLookup;
    // Floor and lookup alternate over three rounds, and the fastest run of each side is kept.
    for (int round = 0; round < 3; ++round) {
        ChildRun floor = RunChild({self, "--floor", tbr});
        ChildRun lookup =
            RunChild({self, "--lookup", catalog, temp, dir.Path() + "/stock.xml", key});
        if (floor.status != 0 || lookup.status != 0) {
            std::fprintf(stderr, "a run failed (floor %d, lookup %d)\n", floor.status,
                         lookup.status);
            return 1;
        }
        std::printf("round %d: floor %.2f s (peak %ld KB), lookup %.2f s (peak %ld KB)\n",
                    round + 1, floor.seconds, floor.peakKb, lookup.seconds, lookup.peakKb);
        // The whole ChildRun from the fastest round is kept, so the reported peak memory belongs
        // to that round, not the maximum over all rounds.
        if (round == 0 || floor.seconds < bestFloor.seconds)
            bestFloor = floor;
        if (round == 0 || lookup.seconds < bestLookup.seconds)
            bestLookup = lookup;
    }
    // Both targets are only printed. Main returns 1 only when a child fails.
    double ratio = bestLookup.seconds / bestFloor.seconds;
    std::printf("best: floor %.2f s, lookup %.2f s, ratio %.2f (target <= 1.3)\n",
                bestFloor.seconds, bestLookup.seconds, ratio);
    std::printf("lookup peak memory %.1f MB (target < 64 MB), floor %.1f MB\n",
                bestLookup.peakKb / 1024.0, bestFloor.peakKb / 1024.0);
    return 0;
}
