// Loads a generated large catalog (about 40 MB of XML, 200,000 objects, 50 compressed
// fragments) with 1, 2 and 4 worker threads and one a core, and compares each with the floor:
// zlib inflate plus libxml2 parsing of the same blocks on one thread. The same data stored whole
// (one block) is loaded against its own floor. Then, each a process of its own: the peak memory
// of a load against `xmllint --noout` of the merged XML, and a script session of zavizedu-cli
// that opens the catalog against inflating its blocks plus `xmllint --noout`, in alternating
// pairs. Also one lookup by object id, and what removing a loaded catalog costs the caller.
//
// ZAVIZEDU_BENCH_KEEP=DIR keeps copies of the generated files there, for profiling.
#include "LargeCatalog.h"
#include "ProcessRun.h"
#include "catalog/CExplorerPricelist.h"
#include "catalog/ContainerReader.h"
#include "catalog/ContainerWriter.h"
#include "group/CExplorerPricelists.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"
#include "platform/XmlLibrary.h"
#include "platform/Zlib.h"

#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using zv::bench::kFragments;
using zv::bench::kObjectsPerFragment;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of `runs` timings of `work`, in seconds.
template <typename Work> double Best(int runs, Work work) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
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

// The data blocks of a generated catalog as stored: id 1, and 11 on when it is split.
std::vector<zv::ContainerReader::StoredBlock> DataBlocks(const std::string& catalogPath) {
    zv::ContainerReader reader(catalogPath);
    reader.ReadHead();
    reader.ReadControlBlock();
    reader.ReadDirectory();
    std::vector<zv::ContainerReader::StoredBlock> blocks = {reader.ReadStoredBlock(1, true)};
    try {
        for (int f = 1; f <= kFragments; ++f)
            blocks.push_back(reader.ReadStoredBlock(f + 10, true));
    } catch (const std::exception&) {
        // Stored whole: no fragment blocks.
    }
    return blocks;
}

// A stored block inflated as the loader reads it: into its stated length, the rest blank.
std::string Inflated(const zv::ContainerReader::StoredBlock& block) {
    std::string area(static_cast<size_t>(block.uncompressedLength), ' ');
    zv::ZlibUncompressInto(block.bytes, area);
    return area;
}

// --time floor|load CATALOG TEMP_DIR WORKERS: prints the seconds of one load (WORKERS threads,
// 0 one a core), or of the floor: inflating and parsing its data blocks on one thread with
// nothing else done, which a load on one core cannot go below. Each runs in a fresh process,
// as a person's first load does: one after another in a process, each would find the heap
// the last one freed. Reading the file and freeing the documents are outside both timings.
int TimeOne(const std::string& what, const std::string& catalogPath, const std::string& tempDir,
            unsigned workers) {
    double seconds = 0;
    if (what == "floor") {
        const std::vector<zv::ContainerReader::StoredBlock> blocks = DataBlocks(catalogPath);
        std::vector<xmlDocPtr> docs;
        auto start = std::chrono::steady_clock::now();
        for (const auto& block : blocks) {
            const std::string area = Inflated(block);
            // The options the load parses with: the floor gains what they save too.
            docs.push_back(xmlReadMemory(area.data(), static_cast<int>(area.size()), nullptr,
                                         "UTF-8", zv::XmlParseOptions()));
        }
        seconds = SecondsSince(start);
        for (xmlDocPtr doc : docs)
            xmlFreeDoc(doc);
    } else {
        // What is still open at the end is left to the system, as the tool leaves it.
        auto* catalog = new zv::CExplorerPricelist;
        catalog->SetLoadWorkers(workers);
        auto start = std::chrono::steady_clock::now();
        if (!catalog->Load(catalogPath, tempDir)) {
            std::fprintf(stderr, "load failed: %s\n", catalog->LoadError().c_str());
            return 1;
        }
        seconds = SecondsSince(start);
    }
    std::printf("%.6f\n", seconds);
    return 0;
}

// --load-only CATALOG TEMP_DIR: one load in a process of its own, for its peak.
int LoadOnly(const std::string& catalogPath, const std::string& tempDir) {
    zv::CExplorerPricelist catalog;
    return catalog.Load(catalogPath, tempDir) ? 0 : 1;
}

// --inflate-only CATALOG: inflates the data blocks and nothing else; with `xmllint --noout` of
// the merged XML, the whole-process floor of opening the catalog.
int InflateOnly(const std::string& catalogPath) {
    size_t bytes = 0;
    for (const auto& block : DataBlocks(catalogPath))
        bytes += Inflated(block).size();
    return bytes > 0 ? 0 : 1;
}

// The processes below are run from a fresh, small copy of this program (--processes): a fork
// of the big benchmark would count the benchmark's pages in each child's peak.
class Processes {
  public:
    explicit Processes(std::string dir)
        : dir_(std::move(dir)), self_(zv::bench::SelfPath()), out_(dir_ + "/run.out"),
          err_(dir_ + "/run.err") {}

    int Run() {
        if (!TimeLoads())
            return 1;
        ComparePeaks();
        return CompareWholeProcesses() ? 0 : 1;
    }

  private:
    static constexpr int kPairs = 9;

    // Floor and load in turn, nine pairs each: the medians, and the median of the pairs'
    // ratios, which holds while the machine's speed drifts.
    bool TimeLoads() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        std::printf("load against the floor (inflating and parsing the same blocks on one "
                    "thread), each in a fresh process, medians of %d pairs:\n",
                    kPairs);
        struct Row {
            std::string label;
            std::string catalog;
            unsigned workers;
            const char* target;
        };
        const std::vector<Row> rows = {
            {"1 worker thread", "large", 1, ""},
            {"2 worker threads", "large", 2, ""},
            {"4 worker threads", "large", 4, ""},
            {"one worker a core (" + std::to_string(cores) + " cores)", "large", 0,
             " (target <= 0.75)"},
            {"stored whole, one block", "whole", 0, ""},
        };
        for (const Row& row : rows) {
            std::vector<double> floors, loads, ratios;
            for (int pair = 0; pair < kPairs; ++pair) {
                const std::optional<double> floor = Time("floor", row.catalog, row.workers);
                const std::optional<double> load = Time("load", row.catalog, row.workers);
                if (!floor || !load)
                    return false;
                floors.push_back(*floor);
                loads.push_back(*load);
                ratios.push_back(*load / *floor);
            }
            std::printf("  %-30s load %.3f s   floor %.3f s   ratio %.2f%s\n", row.label.c_str(),
                        Median(loads), Median(floors), Median(ratios), row.target);
        }
        return true;
    }

    std::optional<double> Time(const std::string& what, const std::string& catalog,
                               unsigned workers) {
        const zv::bench::Run run = zv::bench::RunProcess(
            {self_, "--time", what, Catalog(catalog), dir_ + "/tmp", std::to_string(workers)}, out_,
            err_);
        double seconds = 0;
        if (run.status != 0 || std::sscanf(zv::ReadWholeFile(out_).c_str(), "%lf", &seconds) != 1) {
            std::printf("timing the %s of %s failed (exit status %d): %s\n", what.c_str(),
                        catalog.c_str(), run.status, zv::ReadWholeFile(err_).c_str());
            return std::nullopt;
        }
        return seconds;
    }

    void ComparePeaks() {
        auto peakOf = [&](const std::vector<std::string>& argv) {
            long peak = 0;
            for (int run = 0; run < 3; ++run)
                peak = std::max(peak, zv::bench::RunProcess(argv, out_, err_).peakKiB);
            return peak / 1024.0;
        };
        const double xmllint = peakOf({"/usr/bin/xmllint", "--noout", dir_ + "/large.xml"});
        for (const char* name : {"large", "whole"}) {
            const double load = peakOf({self_, "--load-only", Catalog(name), dir_ + "/tmp"});
            std::printf("peak of a load (%s): %.1f MB   xmllint --noout: %.1f MB   ratio %.2f "
                        "(target <= 1.00)\n",
                        std::string(name) == "large" ? "in fragments" : "stored whole", load,
                        xmllint, load / xmllint);
        }
    }

    // What a person waits for: the tool opening the catalog, start to exit, against the floor
    // as processes. One pair first to warm the caches, then seven, A B A B.
    bool CompareWholeProcesses() {
        const std::string script = dir_ + "/open.txt";
        zv::WriteFileAtomically(script, "open " + Catalog("large") + "\n");
        const std::vector<std::string> session = {ZAVIZEDU_CLI, "script", script};
        const std::vector<std::string> floor = {"/bin/sh", "-c",
                                                "'" + self_ + "' --inflate-only '" +
                                                    Catalog("large") + "' && xmllint --noout '" +
                                                    dir_ + "/large.xml'"};
        std::vector<zv::bench::Run> opens, floors;
        std::vector<double> ratios;
        for (int pair = 0; pair <= 7; ++pair) {
            const zv::bench::Run a = zv::bench::RunProcess(session, out_, err_);
            if (a.status != 0 ||
                zv::ReadWholeFile(out_).find("\"event\":\"write\"") == std::string::npos) {
                std::printf("the script session did not open the catalog (exit status %d)\n",
                            a.status);
                return false;
            }
            const zv::bench::Run b = zv::bench::RunProcess(floor, out_, err_);
            if (pair == 0)
                continue;
            opens.push_back(a);
            floors.push_back(b);
            ratios.push_back(a.seconds / b.seconds);
        }
        auto median = [](const std::vector<zv::bench::Run>& runs, auto field) {
            std::vector<double> values;
            for (const auto& run : runs)
                values.push_back(field(run));
            return Median(values);
        };
        auto seconds = [](const zv::bench::Run& run) { return run.seconds; };
        auto cpu = [](const zv::bench::Run& run) { return run.cpuSeconds; };
        auto peak = [](const zv::bench::Run& run) { return run.peakKiB / 1024.0; };
        auto others = [](const zv::bench::Run& run) { return run.othersCores; };
        std::sort(ratios.begin(), ratios.end());
        std::printf("whole process, medians of 7 pairs:\n"
                    "  script session opening it: %.3f s (CPU %.3f s, peak %.1f MB)\n"
                    "  inflate + xmllint --noout: %.3f s (CPU %.3f s, peak %.1f MB)\n"
                    "  ratio %.2f, pair by pair %.2f to %.2f (target <= 0.75); other processes "
                    "kept %.2f cores busy\n",
                    median(opens, seconds), median(opens, cpu), median(opens, peak),
                    median(floors, seconds), median(floors, cpu), median(floors, peak),
                    Median(ratios), ratios.front(), ratios.back(), median(opens, others));
        return true;
    }

    std::string Catalog(const std::string& name) const { return dir_ + "/" + name + ".tbe"; }

    std::string dir_;
    std::string self_;
    std::string out_;
    std::string err_;
};

// The benchmark's catalog: the large data in fragments, or stored whole in one block, with an
// outline root and a view so that a script session can open it.
std::string BuildCatalog(const zv::bench::LargeData& g, bool whole) {
    std::string control = "<DATAFILE>";
    std::vector<zv::ContainerWriter::Block> blocks;
    if (whole) {
        control += "<DATA><CATALOG OBJECTID=\"0\" ID=\"1\" COMPRESSED=\"1\"/></DATA>";
        blocks.push_back({1, g.merged, true});
    } else {
        control += zv::bench::LargeDataControl();
        blocks = zv::bench::LargeDataBlocks(g);
    }
    control += "<TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC><VIEWS><VIEW NAME=\"Main\" "
               "DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/></VIEW></VIEWS></DATAFILE>";
    const std::string sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    blocks.push_back({2,
                      sheet + "<xsl:template match=\"/*\"><T><CATALOG OBJECTID=\"0\" "
                              "LABEL=\"Benchmark catalog\"/></T></xsl:template></xsl:stylesheet>",
                      false});
    blocks.push_back({3,
                      sheet + "<xsl:template match=\"*\"><p><xsl:value-of select=\"NAME\"/>"
                              "</p></xsl:template></xsl:stylesheet>",
                      false});
    return zv::ContainerWriter::Build(control, true, blocks);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "--time")
        return TimeOne(args[1], args[2], args[3], static_cast<unsigned>(std::stoul(args[4])));
    if (args.size() == 3 && args[0] == "--load-only")
        return LoadOnly(args[1], args[2]);
    if (args.size() == 2 && args[0] == "--inflate-only")
        return InflateOnly(args[1]);
    if (args.size() == 2 && args[0] == "--processes")
        return Processes(args[1]).Run();

    zv::PrivateTempDir dir;
    const std::string catalogPath = dir.Path() + "/large.tbe";
    const std::string tempDir = dir.Path() + "/tmp";
    std::filesystem::create_directory(tempDir);
    {
        std::printf("generating...\n");
        zv::bench::LargeData g = zv::bench::GenerateLargeData();
        const std::string file = BuildCatalog(g, false);
        const std::string whole = BuildCatalog(g, true);
        zv::WriteNewFile(catalogPath, file);
        zv::WriteNewFile(dir.Path() + "/whole.tbe", whole);
        zv::WriteNewFile(dir.Path() + "/large.xml", g.merged);
        if (const char* keep = std::getenv("ZAVIZEDU_BENCH_KEEP")) {
            zv::WriteFileAtomically(std::string(keep) + "/large.tbe", file);
            zv::WriteFileAtomically(std::string(keep) + "/whole.tbe", whole);
            zv::WriteFileAtomically(std::string(keep) + "/large.xml", g.merged);
        }
        std::printf("XML %.1f MB, catalog file %.1f MB, %d objects in %d fragments\n",
                    g.merged.size() / 1e6, file.size() / 1e6, kFragments * kObjectsPerFragment,
                    kFragments);
    }
    {
        zv::CExplorerPricelist catalog;
        catalog.Load(catalogPath, tempDir);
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
        catalog->Load(catalogPath, tempDir);
        const std::string key = catalog->Key();
        open.Add(std::move(catalog));
        auto start = std::chrono::steady_clock::now();
        open.Remove(key);
        removeWait = std::min(removeWait, SecondsSince(start));
        auto plain = std::make_unique<zv::CExplorerPricelist>();
        plain->Load(catalogPath, tempDir);
        start = std::chrono::steady_clock::now();
        plain.reset();
        freeWait = std::min(freeWait, SecondsSince(start));
    }
    std::printf("remove from the open catalogs: %.1f ms on the caller's thread (freeing there: "
                "%.1f ms; target <= 50 ms)\n",
                removeWait * 1e3, freeWait * 1e3);
    std::fflush(stdout);
    const std::string measure = "'" + zv::bench::SelfPath() + "' --processes '" + dir.Path() + "'";
    return std::system(measure.c_str()) == 0 ? 0 : 1;
}
