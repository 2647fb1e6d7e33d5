/*
 * Reads the msxsl:script elements that are direct children of a stylesheet's root and turns them
 * into one script per namespace URI. Each runnable script is compiled in a throwaway Duktape heap,
 * and only its bytecode is kept. During a transformation, ScriptRun::Impl takes over the XPath
 * context's function lookup: names in a script's namespace resolve to CallScript, and all other
 * names go to the lookup that was there before. Each script gets its own engine on its first call,
 * loaded from the bytecode under a ScriptGuard. Each call pops the XPath arguments, runs the
 * function under the guard and pushes back a number, boolean or string. Fail keeps the first
 * message and, inside an XSLT transform, stops the transform.
 */
#include "platform/msxml/StylesheetScripts.h"

#include "platform/Text.h"
#include "platform/WorkBudget.h"
#include "platform/msxml/ScriptGuard.h"
#include "platform/msxml/ScriptNodes.h"

#include <duktape.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zv {
namespace {

constexpr const char* kMsxslNamespace = "urn:schemas-microsoft-com:xslt";

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// Only these two names, compared case-insensitively, count as runnable; the constructor keeps any
// other language by name and marks it not runnable.
bool Runnable(const std::string& language) {
    const std::string name = LowerAscii(language);
    return name == "jscript" || name == "javascript";
}

// Reads an attribute that has no namespace; a missing attribute gives an empty string, and
// libxml's copy is freed before returning.
std::string Attribute(xmlNodePtr element, const char* name) {
    xmlChar* value = xmlGetNoNsProp(element, X(name));
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The engine's message for the error value on top of its stack.
std::string ErrorText(duk_context* ctx) {
    // duk_safe_to_lstring coerces without throwing, so an error value whose string conversion
    // itself fails still yields some text.
    duk_size_t size = 0;
    const char* text = duk_safe_to_lstring(ctx, -1, &size);
    return Utf8FromEngine(text, size);
}

// Carries the source into the protected call, since duk_safe_call hands its function a single void
// pointer.
struct CompileJob {
    const std::string* source;
};

// Runs inside duk_safe_call: compiles the source as global program code (flags 0) under the file
// name "script", then replaces the function with its bytecode dump, a buffer that is the one
// return value.
duk_ret_t CompileAndDump(duk_context* ctx, void* data) {
    const std::string& source = *static_cast<CompileJob*>(data)->source;
    duk_push_lstring(ctx, source.data(), source.size());
    duk_push_string(ctx, "script");
    duk_compile(ctx, 0);
    duk_dump_function(ctx);
    return 1;
}

[[noreturn]] void CompileFatal(void*, const char*) {
    std::abort(); // only for the engine's own faults: compiling runs protected
}

// Compiles `source` once: the bytecode each run loads, or the compiler's message.
bool Compile(const std::string& source, std::string& bytecode, std::string& message) {
    // The compile heap uses Duktape's default allocator, not a ScriptArena; failing to create it
    // becomes std::bad_alloc.
    duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, CompileFatal);
    if (ctx == nullptr)
        throw std::bad_alloc();
    CompileJob job{&source};
    // With one return value requested, the top of the stack is then either the bytecode buffer or
    // the error.
    const bool compiled = duk_safe_call(ctx, CompileAndDump, &job, 0, 1) == DUK_EXEC_SUCCESS;
    if (compiled) {
        duk_size_t size = 0;
        const void* data = duk_get_buffer_data(ctx, -1, &size);
        // Copied out here because the buffer belongs to the heap destroyed below.
        bytecode.assign(static_cast<const char*>(data), size);
    } else {
        message = ErrorText(ctx);
    }
    duk_destroy_heap(ctx);
    return compiled;
}

} // namespace

StylesheetScripts::StylesheetScripts(xmlDocPtr stylesheet) {
    xmlNodePtr root = stylesheet != nullptr ? xmlDocGetRootElement(stylesheet) : nullptr;
    if (root == nullptr)
        return;
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        // Only direct children of the root are examined, so a script element nested deeper is
        // ignored.
        if (node->type != XML_ELEMENT_NODE || node->ns == nullptr ||
            !xmlStrEqual(node->ns->href, X(kMsxslNamespace)) ||
            !xmlStrEqual(node->name, X("script")))
            continue;
        const std::string prefix = Attribute(node, "implements-prefix");
        // The prefix is resolved in the scope of the script element itself; an empty or undeclared
        // prefix gives no namespace, and the block is skipped.
        xmlNsPtr ns = prefix.empty() ? nullptr : xmlSearchNs(stylesheet, node, X(prefix.c_str()));
        if (ns == nullptr || ns->href == nullptr)
            continue; // names no namespace its functions could be called in
        std::string language = Attribute(node, "language");
        if (language.empty())
            language = "JScript";
        // xmlNodeGetContent joins the text of all descendants, so text and CDATA parts of one
        // block become one source.
        xmlChar* content = xmlNodeGetContent(node);
        const std::string source = content != nullptr ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);

        const auto* uri = reinterpret_cast<const char*>(ns->href);
        // Blocks are matched by namespace URI, not prefix, so two prefixes bound to one URI share
        // a script.
        auto same = std::find_if(scripts_.begin(), scripts_.end(),
                                 [&](const Script& s) { return s.namespaceUri == uri; });
        if (same == scripts_.end()) {
            scripts_.push_back({uri, language, Runnable(language), source, {}});
            continue;
        }
        // Blocks of one namespace are one script; a block in another language spoils it.
        same->source += "\n" + source;
        // The language kept is the first non-runnable one, which the message at the call reports;
        // for example, a JScript block followed by a VBScript block gives a script that is not
        // runnable, with language "VBScript".
        if (same->runnable && !Runnable(language)) {
            same->runnable = false;
            same->language = language;
        }
    }
    // Only the first compile failure is kept in problem_. Each runnable script's source is dropped
    // after compiling, whether or not it compiled; sources of non-runnable scripts are left as
    // they are.
    for (Script& script : scripts_) {
        if (!script.runnable)
            continue;
        std::string message;
        if (!Compile(script.source, script.bytecode, message)) {
            if (problem_.empty())
                problem_ = "The stylesheet's script does not compile: " + message;
            script.runnable = false;
        }
        script.source.clear();
    }
}

StylesheetScripts::~StylesheetScripts() = default;

const StylesheetScripts::Script* StylesheetScripts::Find(const xmlChar* namespaceUri) const {
    // A function name without a namespace arrives with a null URI and never matches a script.
    if (namespaceUri == nullptr)
        return nullptr;
    for (const Script& script : scripts_)
        if (xmlStrEqual(X(script.namespaceUri.c_str()), namespaceUri))
            return &script;
    return nullptr;
}

namespace {

// One script's engine in one run.
struct Engine {
    const StylesheetScripts::Script* script = nullptr;
    // Allocates this engine's heap, so that an engine that cannot be destroyed normally can have
    // its memory released with ReleaseAll.
    ScriptArena arena;
    // Null until the engine starts, and set back to null once it is destroyed or abandoned.
    duk_context* ctx = nullptr;
    bool broken = false; // abandoned, or its program failed
    std::string problem;
};

[[noreturn]] void EngineFatal(void*, const char*) {
    // Duktape must not get control back from its fatal handler, so the handler hands off to the
    // guard's [[noreturn]] Fatal.
    ScriptGuard::Fatal();
}

struct StartJob {
    Engine* engine;
    ScriptNodeTable* table;
    std::string message;
};

// Runs protected in the new engine: installs the node model over the run's table, loads the
// bytecode from a fixed buffer, and runs the program once so that its top-level functions become
// the globals Invoke looks up.
duk_ret_t LoadProgram(duk_context* ctx, void* data) {
    auto* job = static_cast<StartJob*>(data);
    InstallNodeModel(ctx, job->table);
    const std::string& bytecode = job->engine->script->bytecode;
    void* buffer = duk_push_fixed_buffer(ctx, bytecode.size());
    std::memcpy(buffer, bytecode.data(), bytecode.size());
    duk_load_function(ctx);
    duk_call(ctx, 0); // the program defines the functions
    return 0;
}

// Runs under the guard: makes the engine and runs the script's program in it.
void StartEngine(void* data) {
    auto* job = static_cast<StartJob*>(data);
    Engine& engine = *job->engine;
    // The heap allocates through the engine's own arena, passed as the allocator's user data.
    duk_context* ctx = duk_create_heap(ScriptArena::Alloc, ScriptArena::Realloc, ScriptArena::Free,
                                       &engine.arena, EngineFatal);
    if (ctx == nullptr) {
        job->message = "there is not enough memory for the script";
        return;
    }
    // Stored before the program runs, so that a start whose program fails still leaves a heap
    // EngineFor can destroy.
    engine.ctx = ctx;
    if (duk_safe_call(ctx, LoadProgram, job, 0, 1) != DUK_EXEC_SUCCESS)
        job->message = ErrorText(ctx);
    // Pops the single value duk_safe_call left, whether result or error.
    duk_pop(ctx);
}

void DestroyEngine(void* data) {
    duk_destroy_heap(static_cast<duk_context*>(data));
}

// ctx, name, args and count go in; kind, number, text and failed come out. Kind starts as Text, so
// undefined and null come back as an empty string.
struct CallJob {
    duk_context* ctx = nullptr;
    const char* name = nullptr;
    xmlXPathObjectPtr* args = nullptr;
    int count = 0;
    enum class Kind { Text, Number, Boolean } kind = Kind::Text;
    double number = 0;
    bool failed = false;
    std::string text;
};

// Strings, numbers and booleans map directly; node sets and result tree fragments become node
// lists; any other type is passed as its XPath string value. A null string value is pushed as "".
void PushArgument(duk_context* ctx, xmlXPathObjectPtr value) {
    switch (value->type) {
    case XPATH_STRING:
        duk_push_string(ctx, value->stringval != nullptr
                                 ? reinterpret_cast<const char*>(value->stringval)
                                 : "");
        break;
    case XPATH_NUMBER:
        duk_push_number(ctx, value->floatval);
        break;
    case XPATH_BOOLEAN:
        duk_push_boolean(ctx, value->boolval);
        break;
    case XPATH_NODESET:
    case XPATH_XSLT_TREE: {
        xmlNodeSetPtr set = value->nodesetval;
        const size_t count = set != nullptr ? static_cast<size_t>(set->nodeNr) : 0;
        PushNodeList(ctx, set != nullptr ? set->nodeTab : nullptr, count);
        break;
    }
    default: {
        xmlChar* text = xmlXPathCastToString(value);
        duk_push_string(ctx, text != nullptr ? reinterpret_cast<const char*>(text) : "");
        xmlFree(text);
    }
    }
}

duk_ret_t Invoke(duk_context* ctx, void* data) {
    auto* job = static_cast<CallJob*>(data);
    // A missing name or a non-function throws inside the protected call, so RunCall reports it as
    // a failed call with this message.
    if (!duk_get_global_string(ctx, job->name) || !duk_is_function(ctx, -1))
        duk_error(ctx, DUK_ERR_REFERENCE_ERROR, "the script has no function named %s", job->name);
    for (int i = 0; i < job->count; ++i)
        PushArgument(ctx, job->args[i]);
    duk_call(ctx, job->count);
    return 1;
}

// Runs under the guard: the call and the reading of what it gave back.
void RunCall(void* data) {
    auto* job = static_cast<CallJob*>(data);
    duk_context* ctx = job->ctx;
    if (duk_safe_call(ctx, Invoke, job, 0, 1) != DUK_EXEC_SUCCESS) {
        job->failed = true;
        job->text = ErrorText(ctx);
    } else {
        switch (duk_get_type(ctx, -1)) {
        case DUK_TYPE_NUMBER:
            job->kind = CallJob::Kind::Number;
            job->number = duk_get_number(ctx, -1);
            break;
        case DUK_TYPE_BOOLEAN:
            job->kind = CallJob::Kind::Boolean;
            // Booleans travel in number as 1 or 0 and are turned back into an XPath boolean by
            // Call.
            job->number = duk_get_boolean(ctx, -1) ? 1 : 0;
            break;
        case DUK_TYPE_UNDEFINED:
        case DUK_TYPE_NULL:
            job->text.clear();
            break;
        default:
            // A node or node list gives its text; anything else its string value.
            if (!NodeValueText(ctx, -1, job->text)) {
                duk_size_t size = 0;
                const char* text = duk_safe_to_lstring(ctx, -1, &size);
                job->text = Utf8FromEngine(text, size);
            }
        }
    }
    // Pops the result or error so the engine's stack does not grow from one call to the next.
    duk_pop(ctx);
}

struct XPathObjectDeleter {
    void operator()(xmlXPathObjectPtr p) const { xmlXPathFreeObject(p); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;

void CallScript(xmlXPathParserContextPtr ctxt, int nargs);

// More than any function of a page takes; XPath itself sets no limit.
constexpr int kMaxArguments = 32;

} // namespace

struct ScriptRun::Impl {
    // Saves the context's existing lookup so Lookup can pass other names on to it and the
    // destructor can put it back.
    Impl(const StylesheetScripts& s, xmlXPathContextPtr x, std::string& e)
        : scripts(s), xpath(x), error(e), outerLookup(x->funcLookupFunc),
          outerData(x->funcLookupData) {}

    // Live engines are destroyed under the guard; when that does not finish, the arena frees the
    // heap's memory instead. Broken engines were already released by Abandon or EngineFor. The
    // outer lookup is restored last, so the context no longer reaches this object.
    ~Impl() {
        for (auto& engine : engines) {
            if (engine->ctx != nullptr && !engine->broken &&
                !guard->Run(DestroyEngine, engine->ctx))
                engine->arena.ReleaseAll(); // a finalizer that did not end
            engine->ctx = nullptr;
        }
        xpath->funcLookupFunc = outerLookup;
        xpath->funcLookupData = outerData;
    }

    // Every name in a script's namespace resolves to CallScript, whether or not the script defines
    // it; a missing function shows up only when called.
    static xmlXPathFunction Lookup(void* data, const xmlChar* name, const xmlChar* uri) {
        auto* self = static_cast<Impl*>(data);
        if (self->scripts.Find(uri) != nullptr)
            return CallScript;
        return self->outerLookup != nullptr ? self->outerLookup(self->outerData, name, uri)
                                            : nullptr;
    }

    // Only the first message reaches ScriptRun's error; XPATH_EXPR_ERROR then ends the expression
    // being evaluated.
    void Fail(xmlXPathParserContextPtr ctxt, const std::string& message) {
        if (error.empty())
            error = message;
        if (xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt)) {
            xsltTransformError(transform, nullptr, transform->inst, "%s\n", message.c_str());
            transform->state = XSLT_STATE_STOPPED;
        }
        xmlXPathErr(ctxt, XPATH_EXPR_ERROR);
    }

    // One engine per script, found by Script address. A broken engine returns null with its stored
    // problem, so a script that failed once fails the same way on later calls without being
    // started again.
    Engine* EngineFor(const StylesheetScripts::Script& script, std::string& problem) {
        for (auto& engine : engines) {
            if (engine->script != &script)
                continue;
            problem = engine->problem;
            return engine->broken ? nullptr : engine.get();
        }
        if (!guard)
            guard = std::make_unique<ScriptGuard>();
        engines.push_back(std::make_unique<Engine>());
        Engine& engine = *engines.back();
        engine.script = &script;
        table.NextCall();
        StartJob job{&engine, &table, {}};
        // A start that did not finish leaves a heap that cannot be trusted, so its memory is
        // released wholesale rather than destroyed.
        if (!guard->Run(StartEngine, &job)) {
            Abandon(engine, "The script was stopped: " + Reason());
        } else if (!job.message.empty()) {
            if (engine.ctx != nullptr && !guard->Run(DestroyEngine, engine.ctx))
                engine.arena.ReleaseAll();
            engine.ctx = nullptr;
            engine.broken = true;
            engine.problem = "The stylesheet's script failed to start: " + job.message;
        }
        problem = engine.problem;
        return engine.broken ? nullptr : &engine;
    }

    void Abandon(Engine& engine, std::string why) {
        engine.arena.ReleaseAll();
        engine.ctx = nullptr;
        engine.broken = true;
        engine.problem = std::move(why);
    }

    // When the current work budget is found exceeded, its own message explains the stop; otherwise
    // the text is generic.
    static std::string Reason() {
        WorkBudget* budget = WorkBudget::Current();
        if (budget != nullptr && budget->CheckNow())
            return budget->Exceeded();
        return "it could not go on";
    }

    void Call(xmlXPathParserContextPtr ctxt, int nargs) {
        const char* name = reinterpret_cast<const char*>(ctxt->context->function);
        const StylesheetScripts::Script* script = scripts.Find(ctxt->context->functionURI);
        // The XPath stack must hold at least nargs values before any are popped.
        if (name == nullptr || script == nullptr || nargs < 0 || ctxt->valueNr < nargs) {
            xmlXPathErr(ctxt, XPATH_INVALID_ARITY);
            return;
        }
        // Taken off the stack now (and freed on every way out), last argument first.
        XPathObject owned[kMaxArguments];
        xmlXPathObjectPtr raw[kMaxArguments];
        // Checked before anything is popped, since both arrays hold only kMaxArguments entries.
        if (nargs > kMaxArguments) {
            Fail(ctxt, std::string("The script function ") + name + " takes too many arguments.");
            return;
        }
        // The last argument is on top, so slots fill from the end; for f(a, b), the first pop puts
        // b in slot 1.
        for (int i = nargs - 1; i >= 0; --i) {
            owned[i].reset(valuePop(ctxt));
            raw[i] = owned[i].get();
        }
        if (!script->runnable) {
            Fail(ctxt, "This view calls the " + script->language + " function " + name + ", and " +
                           script->language + " scripts cannot run here (only JScript can).");
            return;
        }
        std::string problem;
        Engine* engine = EngineFor(*script, problem);
        if (engine == nullptr) {
            Fail(ctxt, problem);
            return;
        }
        table.NextCall();
        CallJob job;
        job.ctx = engine->ctx;
        job.name = name;
        job.args = raw;
        job.count = nargs;
        // False means the call did not finish, so the engine is abandoned, and later calls to this
        // script fail through EngineFor with the same problem.
        const bool finished = guard->Run(RunCall, &job);
        table.NextCall();
        if (!finished) {
            Abandon(*engine, "The script was stopped: " + Reason());
            Fail(ctxt, engine->problem);
            return;
        }
        if (job.failed) {
            Fail(ctxt, std::string("The script function ") + name + " failed: " + job.text);
            return;
        }
        // The result is converted back: numbers become XPath numbers, 1 or 0 a boolean, and
        // anything else a string.
        switch (job.kind) {
        case CallJob::Kind::Number:
            valuePush(ctxt, xmlXPathNewFloat(job.number));
            break;
        case CallJob::Kind::Boolean:
            valuePush(ctxt, xmlXPathNewBoolean(job.number != 0));
            break;
        case CallJob::Kind::Text:
            valuePush(ctxt, xmlXPathNewString(X(job.text.c_str())));
            break;
        }
    }

    const StylesheetScripts& scripts;
    xmlXPathContextPtr xpath;
    // ScriptRun's error_, which outlives this object because impl_ is declared before it and so is
    // destroyed first.
    std::string& error;
    xmlXPathFuncLookupFunc outerLookup;
    void* outerData;
    // Created on the first engine start, so a run that never calls a script makes no guard.
    std::unique_ptr<ScriptGuard> guard;
    ScriptNodeTable table;
    // Held through unique_ptr so an Engine's address stays fixed while the vector grows, since
    // jobs and callers keep Engine pointers.
    std::vector<std::unique_ptr<Engine>> engines;
};

namespace {

void CallScript(xmlXPathParserContextPtr ctxt, int nargs) {
    // funcLookupData is the Impl that ScriptRun registered together with Lookup.
    auto* run = static_cast<ScriptRun::Impl*>(ctxt->context->funcLookupData);
    // Nothing may unwind into the library.
    try {
        run->Call(ctxt, nargs);
    } catch (const std::bad_alloc&) {
        xmlXPathErr(ctxt, XPATH_MEMORY_ERROR); // the library's own words for it
    } catch (const std::exception& e) {
        run->Fail(ctxt, std::string("a script function failed: ") + e.what());
    }
}

} // namespace

// With no scripts or no XPath context, no Impl is made, the lookup stays untouched and Error stays
// empty.
ScriptRun::ScriptRun(const StylesheetScripts& scripts, xmlXPathContextPtr xpath) {
    if (scripts.Empty() || xpath == nullptr)
        return;
    impl_ = std::make_unique<Impl>(scripts, xpath, error_);
    // Must follow the Impl's construction, which has already saved the lookup this call replaces.
    xmlXPathRegisterFuncLookup(xpath, Impl::Lookup, impl_.get());
}

ScriptRun::~ScriptRun() = default;

} // namespace zv
