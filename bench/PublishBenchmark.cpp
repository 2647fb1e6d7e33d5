// Times zavizedu-cli check and export on a generated catalog of 200,000 articles, each run a
// whole process as a publisher would start it, against loading the same catalog alone (info):
// seconds, articles a second, peak memory against the load's, and what a second worker thread
// gains. Before measuring, a script session shows that an article's page is what the catalog
// is meant to give (name, price, style sheet, three links), so a clean check means something.
//
// bench_publish [--cli PATH] [--keep DIR] [--runs N] [--baseline-only]
//   --cli PATH       the zavizedu-cli to measure (default: the one built beside this bench)
//   --keep DIR       write the catalog to DIR/publish.tbe and leave it there for manual runs
//   --runs N         runs of each command (default 3)
//   --baseline-only  stop after the load baseline (info)
#include "LargeCatalog.h"
#include "ProcessRun.h"
#include "catalog/ContainerWriter.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef ZAVIZEDU_CLI
#error "ZAVIZEDU_CLI is set by the build (the path of zavizedu-cli)"
#endif

namespace {

using namespace zv::bench;

// Groups are numbered from here, so that no two objects share an id and every link has
// exactly one target.
constexpr int kGroupIdBase = 100;
const char* const kView = "Main";
constexpr double kCheckTarget = 5000;  // articles a second
constexpr double kExportTarget = 2000; // pages a second
constexpr double kPeakTarget = 1.5;    // times the load's peak

std::string Sheet(const std::string& body) {
    return "<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
           body + "</xsl:stylesheet>";
}

// An object's label: its NAME, or for a part (which has none) its number.
const char* const kLabel = "<xsl:choose><xsl:when test=\"NAME\"><xsl:value-of select=\"NAME\"/>"
                           "</xsl:when><xsl:otherwise><xsl:value-of select=\"concat('Part ', "
                           "@OBJECTID)\"/></xsl:otherwise></xsl:choose>";

// The outline, one level at a time; elements are named as in the data so that the paths the
// tree builds find the data again.
std::string TreeRootSheet() {
    return Sheet("<xsl:output method=\"xml\" omit-xml-declaration=\"yes\" indent=\"no\"/>"
                 "<xsl:template match=\"/\"><xsl:apply-templates select=\"*\"/></xsl:template>"
                 "<xsl:template match=\"*\"><TREE><xsl:element name=\"{name()}\">"
                 "<xsl:attribute name=\"OBJECTID\"><xsl:value-of select=\"@OBJECTID\"/>"
                 "</xsl:attribute><xsl:attribute name=\"LABEL\"><xsl:value-of select=\"NAME\"/>"
                 "</xsl:attribute><xsl:attribute name=\"CHILD\">1</xsl:attribute>"
                 "</xsl:element></TREE></xsl:template>");
}

std::string TreeChildrenSheet() {
    return Sheet(std::string("<xsl:output method=\"xml\" omit-xml-declaration=\"yes\" "
                             "indent=\"no\"/><xsl:template match=\"*\"><PARENT>"
                             "<xsl:for-each select=\"*[@OBJECTID]\">"
                             "<xsl:element name=\"{name()}\"><xsl:attribute name=\"OBJECTID\">"
                             "<xsl:value-of select=\"@OBJECTID\"/></xsl:attribute>"
                             "<xsl:attribute name=\"LABEL\">") +
                 kLabel +
                 "</xsl:attribute><xsl:attribute name=\"CHILD\"><xsl:value-of "
                 "select=\"number(boolean(*[@OBJECTID]))\"/></xsl:attribute></xsl:element>"
                 "</xsl:for-each></PARENT></xsl:template>");
}

// Where article `id`'s page links: the next article, the same place in the next fragment and
// the article half the catalog away, wrapping round; the stylesheet computes the same.
constexpr int kRelatedSteps[] = {1, kObjectsPerFragment, kArticles / 2};

int RelatedArticle(int id, int step) {
    return kFirstArticleId + (id - kFirstArticleId + step) % kArticles;
}

// An article's page: its name, number, material and price, the catalog's style sheet and three
// links to other articles; the levels above get a short page with links up and down. Nothing
// here looks objects up by id, so the bench measures the tool rather than this stylesheet.
std::string ViewSheet() {
    const std::string head = std::string("<head><title>") + kLabel +
                             "</title><link rel=\"stylesheet\" type=\"text/css\" "
                             "href=\"style.css\"/></head>";
    std::string related;
    for (int step : kRelatedSteps)
        related += "<xsl:call-template name=\"related\"><xsl:with-param name=\"step\" select=\"" +
                   std::to_string(step) + "\"/></xsl:call-template>";
    return Sheet(
        "<xsl:output method=\"html\"/><xsl:template match=\"*\"/>"
        "<xsl:template match=\"ARTICLE\"><html>" +
        head +
        "<body><h1><xsl:value-of select=\"NAME\"/></h1><table>"
        "<tr><th>Article no.</th><td><xsl:value-of select=\"IDENTIFIER\"/></td></tr>"
        "<tr><th>Material</th><td><xsl:value-of select=\"MATERIAL\"/></td></tr>"
        "<tr><th>Price</th><td class=\"price\"><xsl:value-of select=\"PRICE\"/>"
        "<xsl:text> </xsl:text><xsl:value-of select=\"PRICE/@CURRENCY\"/></td></tr></table>"
        "<p class=\"related\">See also:" +
        related +
        "</p></body></html></xsl:template>"
        "<xsl:template name=\"related\"><xsl:param name=\"step\"/>"
        "<xsl:variable name=\"id\" select=\"" +
        std::to_string(kFirstArticleId) + " + (@OBJECTID - " + std::to_string(kFirstArticleId) +
        " + $step) mod " + std::to_string(kArticles) +
        "\"/><xsl:text> </xsl:text><a href=\"TBX://NAVIGATE/{$id}\">Article "
        "<xsl:value-of select=\"$id\"/></a></xsl:template>"
        "<xsl:template match=\"CATALOG | GROUP | PART\"><html>" +
        head + "<body><h1>" + kLabel +
        "</h1><xsl:if test=\"parent::*[@OBJECTID]\"><p><a "
        "href=\"TBX://NAVIGATE/{../@OBJECTID}\">Up</a></p></xsl:if><ul>"
        "<xsl:for-each select=\"*[@OBJECTID][position() &lt;= 20]\"><li>"
        "<a href=\"TBX://NAVIGATE/{@OBJECTID}\">" +
        kLabel + "</a></li></xsl:for-each></ul></body></html></xsl:template>");
}

std::string BuildCatalog() {
    LargeData data = GenerateLargeData(kGroupIdBase);
    data.merged.clear();
    std::vector<zv::ContainerWriter::Block> blocks = LargeDataBlocks(data);
    blocks.push_back({2, TreeRootSheet(), true});
    blocks.push_back({3, ViewSheet(), true});
    blocks.push_back({4,
                      "body { font-family: sans-serif; margin: 1em 2em; }\n"
                      "h1 { font-size: 1.4em; }\ntd.price { text-align: right; }\n",
                      false});
    blocks.push_back({5, TreeChildrenSheet(), true});
    const std::string control =
        "<DATAFILE>" + LargeDataControl() +
        "<SUPPORT><FILE SRC=\"style.css\" ID=\"4\" COMPRESSED=\"0\"/></SUPPORT>"
        "<VIEWS><VIEW NAME=\"" +
        kView +
        "\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\" COMPRESSED=\"1\"/></VIEW></VIEWS>"
        "<TOC><XSL ID=\"2\" ROOT=\"1\" COMPRESSED=\"1\"/><XSL ID=\"5\" COMPRESSED=\"1\"/></TOC>"
        "</DATAFILE>";
    return zv::ContainerWriter::Build(control, true, blocks);
}

// Generating takes a few hundred MB. It runs in a child of its own so that this process stays
// small: every tool run is forked from it, and a forked child starts with its parent's
// resident pages counted towards its peak.
bool GenerateInChild(const std::string& path) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        try {
            zv::WriteNewFile(path, BuildCatalog());
            _exit(0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "generating %s: %s\n", path.c_str(), e.what());
            _exit(1);
        }
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One whole run of the tool, from fork to its exit; its output goes to files.
Run RunTool(const std::string& cli, const std::vector<std::string>& args,
            const std::string& outFile, const std::string& errFile) {
    std::vector<std::string> argv = {cli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, outFile, errFile);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first lines of a text, for reporting what a failed run said.
std::string Head(const std::string& text, int lines = 8) {
    size_t end = 0;
    for (int i = 0; i < lines; ++i) {
        end = text.find('\n', end);
        if (end == std::string::npos)
            break;
        ++end;
    }
    std::string head = text.substr(0, end);
    while (!head.empty() && head.back() == '\n')
        head.pop_back();
    return head;
}

size_t CountPages(const std::string& dir) {
    size_t pages = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string extension = it->path().extension().string();
        if (it->is_regular_file(error) && (extension == ".html" || extension == ".htm"))
            ++pages;
    }
    return pages;
}

long OwnResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The catalog renders as it is meant to: an article's page with its name, price, the style
// sheet and three links, and one of those links leads to the article in another fragment.
bool SessionShowsTheArticlePage(const std::string& cli, const std::string& catalog,
                                const std::string& dir) {
    const int article = kFirstArticleId;
    const int far = RelatedArticle(article, kArticles / 2);
    auto keyOf = [](int id) {
        const int part = (id - kFirstArticleId) / kObjectsPerFragment + 1;
        return "1-:0::" + std::to_string(kGroupIdBase + part) + "::" + std::to_string(part) +
               "::" + std::to_string(id) + ":";
    };
    const std::string key = keyOf(article);
    const std::string script = dir + "/session.txt";
    zv::WriteNewFile(
        script, "open " + catalog +
                    "\nexpand 1-:0:\nexpand 1-:0::" + std::to_string(kGroupIdBase + 1) +
                    ":\nexpand 1-:0::" + std::to_string(kGroupIdBase + 1) + "::1:\nclick " + key +
                    "\ndump page\ntbx TBX://NAVIGATE/" + std::to_string(far) + "\ndump state\n");
    Run run = RunTool(cli, {"script", script}, dir + "/session.out", dir + "/session.err");
    const std::string out = ReadText(dir + "/session.out");
    const std::string pageEvent = "{\"event\":\"page\",";
    std::string page;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        if (out.compare(at, pageEvent.size(), pageEvent) == 0)
            page = out.substr(at, end - at);
    }
    // What the generator gives article 1000.
    std::vector<std::string> expected = {"<h1>Hexagon socket head cap screw M3 x 20</h1>",
                                         "DIN912-00001000", "30.00 EUR", "style.css"};
    for (int step : kRelatedSteps)
        expected.push_back("TBX://NAVIGATE/" + std::to_string(RelatedArticle(article, step)) +
                           "\\\"");
    bool good = run.status == 0 && !page.empty();
    for (const std::string& text : expected) {
        if (page.find(text) == std::string::npos) {
            std::printf("  the page of article %d lacks %s\n", article, text.c_str());
            good = false;
        }
    }
    const std::string farKey = "\"lastNodeKey\":\"" + keyOf(far) + "\"";
    if (out.find(farKey) == std::string::npos) {
        std::printf("  the link to article %d did not select it (%s)\n", far, farKey.c_str());
        good = false;
    }
    if (!good) {
        std::printf("  script session (exit status %d):\n%s\n%s\n", run.status,
                    Head(out, 20).c_str(), Head(ReadText(dir + "/session.err")).c_str());
    }
    return good;
}

struct Measured {
    std::string name;
    std::vector<Run> runs;
    std::string error; // why the command could not be measured; empty when it was

    double Best() const {
        double best = 1e300;
        for (const Run& run : runs)
            best = std::min(best, run.seconds);
        return best;
    }
    template <typename Field> double Median(Field field) const {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(field(run));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    double MedianSeconds() const {
        return Median([](const Run& run) { return run.seconds; });
    }
    long Peak() const {
        long peak = 0;
        for (const Run& run : runs)
            peak = std::max(peak, run.peakKiB);
        return peak;
    }
};

enum class Kind { Load, Check, Export };

// Runs one command `runs` times; stops at the first run that fails, and says why.
Measured Measure(const std::string& cli, const std::string& dir, const std::string& name, Kind kind,
                 const std::vector<std::string>& args, int runs) {
    Measured measured{name, {}, {}};
    const std::string site = dir + "/site";
    for (int i = 0; i < runs; ++i) {
        std::vector<std::string> line = args;
        if (kind == Kind::Export) {
            zv::RemoveTree(site);
            line.insert(line.begin() + 2, site);
        }
        std::printf("  %s, run %d of %d...\n", name.c_str(), i + 1, runs);
        Run run = RunTool(cli, line, dir + "/run.out", dir + "/run.err");
        const std::string out = ReadText(dir + "/run.out");
        const std::string err = ReadText(dir + "/run.err");
        std::string error;
        if (run.status != 0) {
            error = "exit status " + std::to_string(run.status) +
                    (kind == Kind::Check && run.status == 1
                         ? ": check found problems in a catalog meant to have none"
                         : "");
        } else if (kind == Kind::Load && out.find("\"loaded\":true") == std::string::npos) {
            error = "the catalog did not load";
        } else if (kind == Kind::Export) {
            // Counted after the clock has stopped: an export that writes too little is no
            // faster for it.
            size_t pages = CountPages(site);
            if (pages < static_cast<size_t>(kArticles))
                error = "wrote " + std::to_string(pages) + " pages (.html or .htm), " +
                        "not one for each of the " + std::to_string(kArticles) + " articles";
        }
        if (kind == Kind::Export)
            zv::RemoveTree(site);
        if (!error.empty()) {
            measured.error = error;
            if (!out.empty())
                measured.error += "\n    standard output:\n" + Head(out);
            if (!err.empty())
                measured.error += "\n    standard error:\n" + Head(err);
            return measured;
        }
        measured.runs.push_back(run);
    }
    return measured;
}

std::optional<int> Number(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 100)
        return std::nullopt;
    return static_cast<int>(value);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_publish [--cli PATH] [--keep DIR] [--runs N] [--baseline-only]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string cli = ZAVIZEDU_CLI;
    std::string keep;
    int runs = 3;
    bool baselineOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--baseline-only") {
            baselineOnly = true;
        } else if (i + 1 < argc && arg == "--cli") {
            cli = argv[++i];
        } else if (i + 1 < argc && arg == "--keep") {
            keep = argv[++i];
        } else if (i + 1 < argc && arg == "--runs") {
            std::optional<int> n = Number(argv[++i]);
            if (!n)
                return Usage();
            runs = *n;
        } else {
            return Usage();
        }
    }
    if (access(cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_publish: no zavizedu-cli at %s (build it, or give --cli)\n",
                     cli.c_str());
        return 2;
    }

    zv::PrivateTempDir dir;
    std::string catalog = dir.Path() + "/publish.tbe";
    if (!keep.empty()) {
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        catalog = keep + "/publish.tbe";
    }
    std::printf("generating %s...\n", catalog.c_str());
    if (!GenerateInChild(catalog)) {
        std::fprintf(stderr, "bench_publish: could not generate the catalog\n");
        return 1;
    }
    std::printf("catalog file %.1f MB: %d articles in %d fragments below %d groups; view "
                "\"%s\"\n",
                std::filesystem::file_size(catalog) / 1e6, kArticles, kFragments, kFragments,
                kView);
    std::printf("checking that an article's page renders as meant...\n");
    if (!SessionShowsTheArticlePage(cli, catalog, dir.Path())) {
        std::fprintf(stderr, "bench_publish: the generated catalog does not render as meant\n");
        return 1;
    }

    struct Row {
        std::string name;
        Kind kind;
        std::vector<std::string> args; // export's OUT_DIR goes in after the catalog
    };
    std::vector<Row> rows = {{"info (load)", Kind::Load, {"info", catalog}}};
    if (!baselineOnly) {
        for (int jobs : {1, 2})
            rows.push_back({"check --jobs " + std::to_string(jobs),
                            Kind::Check,
                            {"check", catalog, "--view", kView, "--jobs", std::to_string(jobs)}});
        for (int jobs : {1, 2})
            rows.push_back({"export --jobs " + std::to_string(jobs),
                            Kind::Export,
                            {"export", catalog, "--view", kView, "--jobs", std::to_string(jobs)}});
    }
    double loadAverage = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &loadAverage) != 1)
            loadAverage = -1;
        std::fclose(file);
    }
    std::printf("%s, %d run%s each; %u cores, load average %.2f; this process %.1f MB resident "
                "(a forked run starts with at most that)\n",
                cli.c_str(), runs, runs == 1 ? "" : "s", std::thread::hardware_concurrency(),
                loadAverage, OwnResidentKiB() / 1024.0);
    std::vector<Measured> results;
    for (const Row& row : rows)
        results.push_back(Measure(cli, dir.Path(), row.name, row.kind, row.args, runs));

    const Measured& load = results.front();
    const double loadPeak = load.error.empty() ? static_cast<double>(load.Peak()) : 0;
    std::printf("\n%-16s %9s %9s %12s %8s %7s %9s %8s  %s\n", "command", "best s", "median s",
                "articles/s", "CPU s", "others", "peak MB", "x load", "targets");
    bool broken = false;
    for (size_t i = 0; i < results.size(); ++i) {
        const Measured& m = results[i];
        if (!m.error.empty()) {
            std::printf("%-16s could not be measured: %s\n", m.name.c_str(), m.error.c_str());
            broken = true;
            continue;
        }
        const double median = m.MedianSeconds();
        const double rate = kArticles / median;
        const double ratio = loadPeak > 0 ? m.Peak() / loadPeak : 0;
        std::string verdict = "baseline";
        if (rows[i].kind != Kind::Load) {
            const double target = rows[i].kind == Kind::Check ? kCheckTarget : kExportTarget;
            const bool fast = rate >= target;
            const bool lean = loadPeak > 0 && ratio <= kPeakTarget;
            char text[160];
            std::snprintf(text, sizeof text, "%s (>= %.0f/s: %s; peak <= %.1fx load: %s)",
                          fast && lean ? "PASS" : "FAIL", target, fast ? "yes" : "no", kPeakTarget,
                          lean ? "yes" : "no");
            verdict = text;
        }
        std::printf("%-16s %9.3f %9.3f %12.0f %8.2f %7.2f %9.1f %8.2f  %s\n", m.name.c_str(),
                    m.Best(), median, rate, m.Median([](const Run& run) { return run.cpuSeconds; }),
                    m.Median([](const Run& run) { return run.othersCores; }), m.Peak() / 1024.0,
                    ratio, verdict.c_str());
    }
    // What the second worker thread gains, by median whole-process time.
    for (size_t i = 1; i + 1 < results.size(); i += 2) {
        const Measured& one = results[i];
        const Measured& two = results[i + 1];
        if (one.error.empty() && two.error.empty())
            std::printf("%s: speed-up of --jobs 2 over --jobs 1: %.2fx\n",
                        one.name.substr(0, one.name.find(' ')).c_str(),
                        one.MedianSeconds() / two.MedianSeconds());
    }
    std::printf("articles/s: %d articles over the median whole-process time (loading "
                "included); CPU s: the run's own, median; others: cores other processes kept "
                "busy during the runs, median; peak: the highest of the runs' maximum resident "
                "sizes\n",
                kArticles);
    if (!keep.empty())
        std::printf("the catalog stays at %s\n", catalog.c_str());
    return broken ? 1 : 0;
}
