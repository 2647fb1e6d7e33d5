#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

namespace zv {

// The msxsl:script blocks of a stylesheet, read and compiled once with the stylesheet. Each
// namespace named by implements-prefix is one script (its blocks joined in order): its
// top-level functions are callable from XPath as prefix:name(...). JScript (also called
// JavaScript) runs in an ECMAScript engine; other languages are known by name only.
class StylesheetScripts {
  public:
    explicit StylesheetScripts(xmlDocPtr stylesheet);
    ~StylesheetScripts();
    StylesheetScripts(const StylesheetScripts&) = delete;
    StylesheetScripts& operator=(const StylesheetScripts&) = delete;

    bool Empty() const { return scripts_.empty(); }
    // Why the stylesheet cannot run (a script that does not compile); empty when it can.
    const std::string& Problem() const { return problem_; }

    struct Script {
        std::string namespaceUri;
        std::string language; // as written
        bool runnable = false;
        std::string source;
        std::string bytecode; // compiled once, loaded into each run's fresh engine
    };
    const Script* Find(const xmlChar* namespaceUri) const;

  private:
    std::vector<Script> scripts_;
    std::string problem_;
};

// The scripts of one transformation. Every run gets fresh engines (one per script, made on
// its first call), so no state passes from one run or one stylesheet to another. While it
// lives, the transformation's XPath context finds the scripts' functions; a call that fails
// records the script's error, which then stands for the transformation's failure.
class ScriptRun {
  public:
    ScriptRun(const StylesheetScripts& scripts, xmlXPathContextPtr xpath);
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // The first error a script call raised; empty when none did.
    const std::string& Error() const { return error_; }

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

} // namespace zv
