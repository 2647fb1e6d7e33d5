// Loads a generated large catalog (about 40 MB of XML, 200,000 objects, 50 compressed
// fragments) with 1, 2 and 4 worker threads and one a core, and compares each with the floor:
// zlib inflate plus libxml2 parsing of the same blocks on one thread. Peak memory is compared with
// `xmllint --noout` of the merged XML. Then times one lookup by object id through the catalog's
// index and through libxml2's XPath.
#include "LargeCatalog.h"
#include "catalog/CExplorerPricelist.h"
#include "catalog/ContainerReader.h"
#include "catalog/ContainerWriter.h"
#include "group/CExplorerPricelists.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"
#include "platform/XmlLibrary.h"
#include "platform/Zlib.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using zv::bench::kFragments;
using zv::bench::kObjectsPerFragment;

std::string SelfPath() {
    char self[4096] = {0};
    return readlink("/proc/self/exe", self, sizeof self - 1) < 0 ? std::string()
                                                                 : std::string(self);
}

// Peak resident memory (KiB) of a command. A fork of a large process would count that
// process's pages too, so a small fresh copy of this program does the fork and exec and reports.
long PeakOf(const std::vector<std::string>& argv) {
    std::string command = "'" + SelfPath() + "' --peak-of";
    for (const std::string& a : argv)
        command += " '" + a + "'";
    FILE* pipe = popen(command.c_str(), "r");
    long kib = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%ld", &kib) != 1)
            kib = -1;
        pclose(pipe);
    }
    return kib;
}

int ReportPeakOf(char** argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

// Best of `runs` timings of `work`, in seconds.
template <typename Work> double Best(int runs, Work work) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// An article four levels down, by the descendant path the outline builds for it.
void TimeLookup(const zv::CExplorerPricelist& catalog) {
    constexpr int group = kFragments / 2;
    constexpr int article = 1000 + (group - 1) * kObjectsPerFragment + kObjectsPerFragment / 2;
    std::string g = std::to_string(group);
    std::string xpath = "//CATALOG[@OBJECTID=0]//GROUP[@OBJECTID=" + g + "]//PART[@OBJECTID=" + g +
                        "]//ARTICLE[@OBJECTID=" + std::to_string(article) + "]";
    xmlNodePtr viaIndex = nullptr;
    xmlNodePtr viaXPath = nullptr;
    double index = Best(1000, [&] { viaIndex = catalog.SingleNode(xpath); });
    double xpathOnly = Best(3, [&] { viaXPath = catalog.DataFile().SelectSingleNode(xpath); });
    bool same = viaIndex != nullptr && viaIndex == viaXPath;
    std::printf("lookup %s\n  SingleNode: %.1f us   libxml2 XPath: %.3f s%s\n", xpath.c_str(),
                index * 1e6, xpathOnly, same ? "" : "   DIFFERENT RESULTS");
}

} // namespace

int LoadOnly(const std::string& catalogPath, const std::string& tempDir, unsigned workers) {
    zv::CExplorerPricelist catalog;
    catalog.SetLoadWorkers(workers);
    return catalog.Load(catalogPath, tempDir) ? 0 : 1;
}

// Inflates the data blocks of the generated catalog (ids 1 and 11 on) and nothing else: with
// `xmllint --noout` of the merged XML, the whole-process floor of opening it.
int InflateOnly(const std::string& catalogPath) {
    zv::ContainerReader reader(catalogPath);
    reader.ReadHead();
    reader.ReadControlBlock();
    reader.ReadDirectory();
    size_t bytes = reader.ReadItemBytesById(1, true).size();
    for (int f = 1; f <= kFragments; ++f)
        bytes += reader.ReadItemBytesById(f + 10, true).size();
    return bytes > 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    // --load-only CATALOG TEMP_DIR [WORKERS]: one load in a process of its own, for its peak.
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--load-only")
        return LoadOnly(argv[2], argv[3],
                        argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 0u);
    if (argc == 3 && std::string(argv[1]) == "--inflate-only")
        return InflateOnly(argv[2]);
    if (argc > 2 && std::string(argv[1]) == "--peak-of")
        return ReportPeakOf(argv + 2);

    zv::PrivateTempDir dir;
    // ZAVIZEDU_BENCH_KEEP=DIR keeps a copy of the generated catalog there, for profiling.
    std::string catalogPath = dir.Path() + "/large.tbe";
    std::string xmlPath = dir.Path() + "/large.xml";
    std::vector<std::pair<std::string, size_t>> streams; // the catalog's blocks, compressed
    {
        std::printf("generating...\n");
        zv::bench::LargeData g = zv::bench::GenerateLargeData();
        std::string control = "<DATAFILE>" + zv::bench::LargeDataControl();
        std::vector<zv::ContainerWriter::Block> blocks = zv::bench::LargeDataBlocks(g);
        // An outline root and a view, so that a viewer session can open it too.
        control += "<TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC><VIEWS><VIEW NAME=\"Main\" "
                   "DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/></VIEW></VIEWS></DATAFILE>";
        const std::string sheet =
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
        blocks.push_back({2,
                          sheet +
                              "<xsl:template match=\"/*\"><T><CATALOG OBJECTID=\"0\" "
                              "LABEL=\"Benchmark catalog\"/></T></xsl:template></xsl:stylesheet>",
                          false});
        blocks.push_back({3,
                          sheet + "<xsl:template match=\"*\"><p><xsl:value-of select=\"NAME\"/>"
                                  "</p></xsl:template></xsl:stylesheet>",
                          false});
        std::string file = zv::ContainerWriter::Build(control, true, blocks);
        zv::WriteNewFile(catalogPath, file);
        if (const char* keep = std::getenv("ZAVIZEDU_BENCH_KEEP")) {
            zv::WriteFileAtomically(std::string(keep) + "/large.tbe", file);
            zv::WriteFileAtomically(std::string(keep) + "/large.xml", g.merged);
        }
        zv::WriteNewFile(xmlPath, g.merged);
        std::printf("XML %.1f MB, catalog file %.1f MB, %d objects in %d fragments\n",
                    g.merged.size() / 1e6, file.size() / 1e6, kFragments * kObjectsPerFragment,
                    kFragments);
        for (const auto& block : blocks)
            streams.emplace_back(zv::ZlibCompress(block.content), block.content.size());
    }

    // The same compressed blocks, inflated and parsed on one thread with nothing else done:
    // the floor a load on one core cannot go below. Only the work up to a loaded document is
    // timed on both sides; freeing the documents is not.
    double floor = Best(3, [&] {
        std::vector<xmlDocPtr> docs;
        for (const auto& [stream, size] : streams) {
            std::string area(size, ' ');
            zv::ZlibUncompressInto(stream, area);
            // The options the load parses with: the floor gains what they save too.
            docs.push_back(xmlReadMemory(area.data(), static_cast<int>(area.size()), nullptr,
                                         "UTF-8", zv::XmlParseOptions()));
        }
        for (xmlDocPtr doc : docs)
            xmlFreeDoc(doc);
    });
    // Freeing is outside the floor's timing, so it is outside the load's too.
    auto timeLoad = [&](unsigned workers) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            zv::CExplorerPricelist catalog;
            catalog.SetLoadWorkers(workers);
            auto start = std::chrono::steady_clock::now();
            if (!catalog.Load(catalogPath, dir.Path()))
                std::printf("load failed: %s\n", catalog.LoadError().c_str());
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::pair<unsigned, double>> loads;
    for (unsigned workers : {1u, 2u, 4u})
        loads.emplace_back(workers, timeLoad(workers));
    const double load = timeLoad(0);
    {
        zv::CExplorerPricelist catalog;
        catalog.Load(catalogPath, dir.Path());
        std::printf("objects in the loaded document: %zu\n",
                    catalog.Query("//*[@OBJECTID]").size());
        TimeLookup(catalog);
    }

    // Closing: what the window's thread waits for when the catalog is removed, against
    // freeing it there.
    double removeWait = 1e9;
    double freeWait = 1e9;
    for (int run = 0; run < 3; ++run) {
        zv::CExplorerPricelists open;
        auto catalog = std::make_unique<zv::CExplorerPricelist>();
        catalog->Load(catalogPath, dir.Path());
        const std::string key = catalog->Key();
        open.Add(std::move(catalog));
        auto start = std::chrono::steady_clock::now();
        open.Remove(key);
        removeWait = std::min(
            removeWait,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        auto plain = std::make_unique<zv::CExplorerPricelist>();
        plain->Load(catalogPath, dir.Path());
        start = std::chrono::steady_clock::now();
        plain.reset();
        freeWait = std::min(
            freeWait,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    long loadPeak = PeakOf({SelfPath(), "--load-only", catalogPath, dir.Path()});
    long xmllintPeak = PeakOf({"xmllint", "--noout", xmlPath});

    std::printf("floor (inflate + parse, one thread): %.3f s\n", floor);
    for (const auto& [workers, seconds] : loads)
        std::printf("load with %u worker thread%s: %.3f s   ratio %.2f\n", workers,
                    workers == 1 ? "" : "s", seconds, seconds / floor);
    std::printf("load (one worker a core, %u cores): %.3f s   ratio %.2f (target <= 0.75)\n", cores,
                load, load / floor);
    std::printf("remove from the open catalogs: %.1f ms on the caller's thread (freeing there: "
                "%.1f ms; target <= 50 ms)\n",
                removeWait * 1e3, freeWait * 1e3);
    std::printf("peak:  %.1f MB   xmllint --noout: %.1f MB   ratio %.2f (target <= 1.00)\n",
                loadPeak / 1024.0, xmllintPeak / 1024.0,
                static_cast<double>(loadPeak) / xmllintPeak);
    return 0;
}
