#include "platform/msxml/SortCollation.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/templates.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <set>
#include <vector>

namespace zv {
namespace {

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// The languages ICU has data for; a name in any other language is not a language we know.
const std::set<std::string>& KnownLanguages() {
    static const std::set<std::string> languages = [] {
        std::set<std::string> found;
        for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
            char language[ULOC_LANG_CAPACITY] = {};
            UErrorCode status = U_ZERO_ERROR;
            uloc_getLanguage(uloc_getAvailable(i), language, sizeof language, &status);
            if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING)
                found.insert(language);
        }
        return found;
    }();
    return languages;
}

icu::UnicodeString FromUtf8(std::string_view text) {
    // libxml2 strings never reach 2 GB; the bound only keeps the cast honest.
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

// Hyphens and apostrophes do not separate words in the word sort: "co-op" files as "coop".
icu::UnicodeString WithoutJoiners(const icu::UnicodeString& text) {
    if (text.indexOf(u'-') < 0 && text.indexOf(u'\'') < 0)
        return text;
    icu::UnicodeString letters;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c != u'-' && c != u'\'')
            letters.append(c);
    }
    return letters;
}

std::unique_ptr<icu::Collator> NewCollator(const WordOrder& order) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(order.locale.c_str()), status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !collator)
            return nullptr;
    }
    // Composed and decomposed accents are the same letter; case and accents rank after the
    // base letters, upper case first unless asked otherwise.
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    collator->setAttribute(UCOL_CASE_FIRST, order.lowerFirst ? UCOL_LOWER_FIRST : UCOL_UPPER_FIRST,
                           status);
    collator->setAttribute(UCOL_STRENGTH, order.ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY,
                           status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// Opening a collator loads and builds its tables; each language and setting is opened once and
// every user gets a clone of its own, so that no instance is shared between threads.
class CollatorCache {
  public:
    std::unique_ptr<icu::Collator> Get(const WordOrder& order) {
        const std::string key =
            order.locale + (order.lowerFirst ? "|l" : "|u") + (order.ignoreCase ? "i" : "");
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = masters_.find(key);
        if (found == masters_.end()) {
            std::unique_ptr<icu::Collator> collator = NewCollator(order);
            // Language names can come from a stylesheet's data: past this many, build one
            // each time rather than grow without end.
            if (!collator || masters_.size() >= kMaxCached)
                return collator;
            found = masters_.emplace(key, std::move(collator)).first;
        }
        return std::unique_ptr<icu::Collator>(found->second->clone());
    }

  private:
    static constexpr size_t kMaxCached = 64;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<icu::Collator>> masters_;
};

CollatorCache& Collators() {
    // Never destroyed: a transformation still running on a worker at exit may use it.
    static CollatorCache* cache = new CollatorCache;
    return *cache;
}

void AppendSortKey(const icu::Collator& collator, const icu::UnicodeString& text,
                   std::string& key) {
    const size_t start = key.size();
    size_t room = std::min<size_t>(static_cast<size_t>(text.length()) * 3 + 16, INT32_MAX);
    for (;;) {
        key.resize(start + room);
        const int32_t length = collator.getSortKey(text, reinterpret_cast<uint8_t*>(&key[start]),
                                                   static_cast<int32_t>(room));
        if (length <= 0) { // only from a broken collator: such texts tie and keep their order
            key.resize(start);
            key.append("\x01", 1);
            return;
        }
        if (static_cast<size_t>(length) <= room) {
            key.resize(start + static_cast<size_t>(length));
            return;
        }
        room = static_cast<size_t>(length);
    }
}

// Bytes that order as the word sort orders the text: first the text without hyphens and
// apostrophes, then the text itself to break ties. ICU's keys end in their only zero byte, so
// the two compare one after the other.
std::string WordKey(const icu::Collator& collator, std::string_view utf8) {
    const icu::UnicodeString text = FromUtf8(utf8);
    std::string key;
    AppendSortKey(collator, WithoutJoiners(text), key);
    AppendSortKey(collator, text, key);
    return key;
}

// One xsl:sort of the instruction being sorted, with its keys for the nodes in their order
// before sorting.
struct SortLevel {
    xmlNodePtr inst = nullptr;
    const xsltStylePreComp* comp = nullptr;
    bool number = false;
    bool descending = false;
    std::unique_ptr<icu::Collator> collator;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

// An attribute of xsl:sort: its fixed value, or its value template evaluated for the current
// node. Empty when the attribute is absent.
std::string SortAttribute(xsltTransformContextPtr ctxt, xmlNodePtr inst, const xmlChar* fixed,
                          const char* name) {
    if (fixed != nullptr)
        return reinterpret_cast<const char*>(fixed);
    if (xmlHasNsProp(inst, X(name), nullptr) == nullptr)
        return {};
    xmlChar* value = xsltEvalAttrValueTemplate(ctxt, inst, X(name), nullptr);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

bool ReadLevel(xsltTransformContextPtr ctxt, xmlNodePtr inst, SortLevel& level) {
    const auto* comp = static_cast<const xsltStylePreComp*>(inst->psvi);
    if (comp == nullptr)
        return false;
    level.inst = inst;
    level.comp = comp;
    const std::string type = SortAttribute(ctxt, inst, comp->stype, "data-type");
    level.number = type == "number";
    if (!type.empty() && type != "text" && !level.number && comp->stype == nullptr)
        xsltTransformError(ctxt, nullptr, inst, "xsl:sort: no support for data-type = %s\n",
                           type.c_str());
    const std::string order = SortAttribute(ctxt, inst, comp->order, "order");
    level.descending = order == "descending";
    if (!order.empty() && order != "ascending" && !level.descending && comp->order == nullptr)
        xsltTransformError(ctxt, nullptr, inst, "xsl:sort: invalid value %s for order\n",
                           order.c_str());
    if (level.number)
        return true;
    WordOrder words;
    const std::string lang = SortAttribute(ctxt, inst, comp->lang, "lang");
    words.locale = lang.empty() ? std::string() : IcuLocaleId(lang);
    if (words.locale.empty()) // no language, or one we have no data for: the user's
        words.locale = UserCollationLocale();
    words.lowerFirst = SortAttribute(ctxt, inst, comp->case_order, "case-order") == "lower-first";
    level.collator = Collators().Get(words);
    return true;
}

// Evaluates the level's select for every node as the library's own sort does: each node in turn
// is the context, with the list's size and its position, and the sort's namespaces.
bool ComputeKeys(xsltTransformContextPtr ctxt, xmlNodeSetPtr list, SortLevel& level) {
    if (level.comp->comp == nullptr)
        return false;
    const size_t count = static_cast<size_t>(list->nodeNr);
    if (level.number)
        level.numbers.assign(count, 0.0);
    else
        level.texts.assign(count, std::string());

    xmlXPathContextPtr xpath = ctxt->xpathCtxt;
    struct Restore {
        xsltTransformContextPtr ctxt;
        xmlNodePtr node = ctxt->node;
        xmlNodePtr inst = ctxt->inst;
        int position = ctxt->xpathCtxt->proximityPosition;
        int size = ctxt->xpathCtxt->contextSize;
        int nsNr = ctxt->xpathCtxt->nsNr;
        xmlNsPtr* namespaces = ctxt->xpathCtxt->namespaces;
        ~Restore() {
            ctxt->node = node;
            ctxt->inst = inst;
            ctxt->xpathCtxt->proximityPosition = position;
            ctxt->xpathCtxt->contextSize = size;
            ctxt->xpathCtxt->nsNr = nsNr;
            ctxt->xpathCtxt->namespaces = namespaces;
        }
    } restore{ctxt};

    for (size_t i = 0; i < count; ++i) {
        ctxt->inst = level.inst;
        xpath->contextSize = list->nodeNr;
        xpath->proximityPosition = static_cast<int>(i) + 1;
        ctxt->node = list->nodeTab[i];
        xpath->node = ctxt->node;
        xpath->namespaces = level.comp->nsList;
        xpath->nsNr = level.comp->nsNr;
        xmlXPathObjectPtr result = xmlXPathCompiledEval(level.comp->comp, xpath);
        if (result == nullptr) {
            ctxt->state = XSLT_STATE_STOPPED;
            return false;
        }
        xmlChar* text = xmlXPathCastToString(result);
        xmlXPathFreeObject(result);
        if (text == nullptr)
            throw std::bad_alloc();
        const std::string_view value(reinterpret_cast<const char*>(text));
        if (level.number)
            level.numbers[i] = xmlXPathCastStringToNumber(text);
        else if (level.collator)
            level.texts[i] = WordKey(*level.collator, value);
        else
            level.texts[i] = std::string(value);
        xmlFree(text);
    }
    return true;
}

int CompareAt(const SortLevel& level, size_t a, size_t b) {
    int result;
    if (level.number) {
        // NaN sorts before every number, as the library's sort has it.
        const double x = level.numbers[a];
        const double y = level.numbers[b];
        if (std::isnan(x))
            result = std::isnan(y) ? 0 : -1;
        else if (std::isnan(y))
            result = 1;
        else
            result = x < y ? -1 : x > y ? 1 : 0;
    } else {
        const int c = level.texts[a].compare(level.texts[b]);
        result = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return level.descending ? -result : result;
}

void SortNodes(xsltTransformContextPtr ctxt, xmlNodePtr* sorts, int nbsorts) {
    xmlNodeSetPtr list = ctxt->nodeList;
    if (list == nullptr || list->nodeNr <= 1)
        return;
    std::vector<SortLevel> levels(static_cast<size_t>(nbsorts));
    for (int j = 0; j < nbsorts; ++j) {
        if (sorts[j] == nullptr || !ReadLevel(ctxt, sorts[j], levels[static_cast<size_t>(j)])) {
            levels.resize(static_cast<size_t>(j));
            break;
        }
    }
    if (levels.empty())
        return;

    // Later keys are evaluated only once earlier ones leave ties, as in the library's sort;
    // nodes that tie on every key keep their order.
    std::vector<size_t> order(static_cast<size_t>(list->nodeNr));
    std::iota(order.begin(), order.end(), size_t{0});
    size_t ready = 0;
    auto before = [&](size_t a, size_t b) {
        for (size_t k = 0; k < ready; ++k) {
            if (const int c = CompareAt(levels[k], a, b); c != 0)
                return c < 0;
        }
        return a < b;
    };
    auto ties = [&](size_t a, size_t b) {
        for (size_t k = 0; k < ready; ++k) {
            if (CompareAt(levels[k], a, b) != 0)
                return false;
        }
        return true;
    };
    while (ready < levels.size()) {
        if (!ComputeKeys(ctxt, list, levels[ready])) {
            if (ctxt->state == XSLT_STATE_STOPPED || ready == 0)
                return;
            break;
        }
        ++ready;
        std::sort(order.begin(), order.end(), before);
        if (std::adjacent_find(order.begin(), order.end(), ties) == order.end())
            break;
    }

    const std::vector<xmlNodePtr> nodes(list->nodeTab, list->nodeTab + list->nodeNr);
    for (size_t i = 0; i < order.size(); ++i)
        list->nodeTab[i] = nodes[order[i]];
}

void WordSort(xsltTransformContextPtr ctxt, xmlNodePtr* sorts, int nbsorts) {
    // The library gathers at most this many keys and refuses an instruction with more.
    if (ctxt == nullptr || sorts == nullptr || nbsorts <= 0 || nbsorts > XSLT_MAX_SORT)
        return;
    try {
        SortNodes(ctxt, sorts, nbsorts);
    } catch (const std::exception& e) { // nothing may leave through the library's C frames
        const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        xsltTransformError(ctxt, nullptr, sorts[0], "xsl:sort: %s\n",
                           memory ? "out of memory" : e.what());
        ctxt->state = XSLT_STATE_STOPPED;
    }
}

} // namespace

void InstallWordSort() {
    xsltSetSortFunc(WordSort);
}

std::string IcuLocaleId(std::string_view language) {
    if (language.empty() || language.size() > 64)
        return {};
    std::string tag(language);
    for (char& c : tag) {
        if (c == '_')
            c = '-';
        else if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
            return {};
    }
    char id[ULOC_FULLNAME_CAPACITY] = {};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_forLanguageTag(tag.c_str(), id, sizeof id, &parsed, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0 ||
        parsed != static_cast<int32_t>(tag.size()))
        return {};
    const icu::Locale locale(id);
    if (locale.isBogus() || KnownLanguages().count(locale.getLanguage()) == 0)
        return {};
    return locale.getName();
}

std::string UserLocaleId(const char* lcAll, const char* lcCategory, const char* lang) {
    std::string value;
    for (const char* candidate : {lcAll, lcCategory, lang}) {
        if (candidate != nullptr && *candidate != '\0') {
            value = candidate;
            break;
        }
    }
    const std::string name = value.substr(0, value.find_first_of(".@"));
    std::string id = name == "C" || name == "POSIX" ? std::string() : IcuLocaleId(name);
    return id.empty() ? "en_US" : id;
}

const std::string& UserTimeLocale() {
    static const std::string id =
        UserLocaleId(std::getenv("LC_ALL"), std::getenv("LC_TIME"), std::getenv("LANG"));
    return id;
}

const std::string& UserCollationLocale() {
    static const std::string id =
        UserLocaleId(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"));
    return id;
}

int CompareWords(std::string_view a, std::string_view b, const WordOrder& order) {
    const std::unique_ptr<icu::Collator> collator = Collators().Get(order);
    if (collator) {
        const icu::UnicodeString x = FromUtf8(a);
        const icu::UnicodeString y = FromUtf8(b);
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = collator->compare(WithoutJoiners(x), WithoutJoiners(y), status);
        if (result == UCOL_EQUAL)
            result = collator->compare(x, y, status);
        if (U_SUCCESS(status))
            return result;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace zv
