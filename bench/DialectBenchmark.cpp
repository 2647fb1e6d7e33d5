// What the Windows processor's dialect costs: a page of 1,000 rows calling a script function
// for each row against the same page with an XPath function in its place, and a text sort of
// 10,000 names by the word sort. Medians of whole transformations.
#include "platform/XmlDocument.h"
#include "platform/XslTemplate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kNames = 10000;
// Odd, so the median at index 41 / 2 = 20 is one measured run rather than a mean of two.
constexpr int kRuns = 41;

// The user prefix is what msxsl:script's implements-prefix binds the script functions to. Both
// prefixes are excluded so they add no namespace declarations to the output.
const char* const kHead =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\" xmlns:user=\"urn:user\" "
    "exclude-result-prefixes=\"msxsl user\"><xsl:output method=\"html\"/>";

// A stylesheet that fails to load aborts the run, so a broken sheet is never timed. The parsed
// document is moved into the template.
std::unique_ptr<zv::XslTemplate> Sheet(const std::string& body) {
    auto document = zv::NewParser();
    if (!document->LoadXml(std::string(kHead) + body + "</xsl:stylesheet>"))
        std::abort();
    return std::make_unique<zv::XslTemplate>(std::move(document));
}

// Every compared sheet shares this frame and differs only in `cell`, so a difference in time comes
// from that cell.
std::string Rows(const std::string& cell) {
    return "<xsl:template match=\"/\"><html><body><table><xsl:for-each select=\"list/row\">"
           "<tr><td><xsl:value-of select=\"@code\"/></td><td>" +
           cell + "</td></tr></xsl:for-each></table></body></html></xsl:template>";
}

// Each timing spans one whole Transform, output included.
double MedianMs(const zv::XslTemplate& sheet, const zv::XmlDocument& input) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string page = sheet.Transform(reinterpret_cast<xmlNodePtr>(input.Handle()), {});
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // Checked after the time is recorded, so the check is not timed. A near-empty page aborts
        // rather than being reported as a fast run.
        if (page.size() < 100)
            std::abort();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    std::string rows = "<list>";
    // Row i = 31 gets code A31, price "11.470000" (std::to_string gives six decimals) and name
    // suffix 31 % 30 = 1.
    for (int i = 0; i < kRows; ++i)
        rows += "<row code=\"A" + std::to_string(i) + "\" price=\"" + std::to_string(i * 0.37) +
                "\" name=\"Hex bolt M" + std::to_string(i % 30) + "\"/>";
    rows += "</list>";
    auto input = zv::NewParser();
    input->LoadXml(rows);

    // The two-decimal formatting and upper-casing that the script sheet below does in its
    // function.
    auto xpath = Sheet(Rows("<xsl:value-of select=\"concat(format-number(@price, '0.00'), ' ', "
                            "translate(@name, 'abcdefghijklmnopqrstuvwxyz', "
                            "'ABCDEFGHIJKLMNOPQRSTUVWXYZ'))\"/>"));
    auto script = Sheet(
        "<msxsl:script language=\"JScript\" implements-prefix=\"user\"><![CDATA["
        "function cell(price, name) { return Number(price).toFixed(2) + ' ' + name.toUpperCase(); }"
        "]]></msxsl:script>" +
        Rows("<xsl:value-of select=\"user:cell(string(@price), string(@name))\"/>"));
    const double withXPath = MedianMs(*xpath, *input);
    const double withScript = MedianMs(*script, *input);
    std::printf("%d rows, price and name by XPath functions:  %.2f ms\n", kRows, withXPath);
    std::printf("%d rows, price and name by a script function: %.2f ms (%.2fx)\n", kRows,
                withScript, withScript / withXPath);
    // The call itself: the same joining done by concat() and by a script.
    auto joined = Sheet(Rows("<xsl:value-of select=\"concat(@price, ' ', @name)\"/>"));
    auto scriptJoined =
        Sheet("<msxsl:script language=\"JScript\" implements-prefix=\"user\"><![CDATA["
              "function cell(price, name) { return price + ' ' + name; }]]></msxsl:script>" +
              Rows("<xsl:value-of select=\"user:cell(string(@price), string(@name))\"/>"));
    const double byConcat = MedianMs(*joined, *input);
    const double byScript = MedianMs(*scriptJoined, *input);
    std::printf("%d rows, joined by concat():         %.2f ms\n", kRows, byConcat);
    std::printf("%d rows, joined by a script function: %.2f ms (%.2fx)\n", kRows, byScript,
                byScript / byConcat);

    std::string names = "<list>";
    const char* stems[] = {"Äpfel", "apfel", "Zebra", "co-op", "cook",   "copper",
                           "Öse",   "ose",   "Dübel", "dubel", "Mutter", "mutter"};
    // Since 7919 shares no factor with 10000, the suffixes over all i are each of 0 to 9999
    // exactly once, in scattered order. For example, i = 2 gives 5838.
    for (int i = 0; i < kNames; ++i)
        names += std::string("<row code=\"N") + std::to_string(i) + "\" name=\"" + stems[i % 12] +
                 " " + std::to_string((i * 7919) % kNames) + "\"/>";
    names += "</list>";
    auto nameInput = zv::NewParser();
    nameInput->LoadXml(names);
    auto byText = Sheet("<xsl:template match=\"/\"><html><body><xsl:for-each select=\"list/row\">"
                        "<xsl:sort select=\"@name\"/><p><xsl:value-of select=\"@name\"/></p>"
                        "</xsl:for-each></body></html></xsl:template>");
    // The same output as byText, but keyed on the number after the code's first letter, N0 to
    // N9999.
    auto byNumber = Sheet("<xsl:template match=\"/\"><html><body><xsl:for-each select=\"list/row\">"
                          "<xsl:sort select=\"substring(@code, 2)\" data-type=\"number\"/><p>"
                          "<xsl:value-of select=\"@name\"/></p></xsl:for-each></body></html>"
                          "</xsl:template>");
    const double text = MedianMs(*byText, *nameInput);
    const double number = MedianMs(*byNumber, *nameInput);
    std::printf("%d names, text sort:   %.2f ms\n", kNames, text);
    // This ratio is the text sort's time over the number sort's.
    std::printf("%d names, number sort: %.2f ms (%.2fx)\n", kNames, number, text / number);
    return 0;
}
