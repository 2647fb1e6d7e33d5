#pragma once

#include "platform/XslTemplate.h"

#include <string>
#include <vector>

namespace zv {

// A request's parameters, "name=value" each, catalog globals first. An empty list stands
// for no parameters at all.
using ParamList = std::vector<std::string>;

// Same length and the same entries, compared without regard to case.
bool ParamsEqual(const ParamList& a, const ParamList& b);

// The local (not g_) pieces of a request's parameter text, in order.
ParamList LocalParameters(const std::string& text);

// What a stylesheet is given for a parameter list: each entry's name and the text between
// its first and second "=", the side-data names left out, names a stylesheet cannot take
// skipped, a later entry replacing an earlier one of the same name, and queryId=1.
XsltParams StylesheetParams(const ParamList& params);

// Whether a name is one of the side-data lookup's SAXTEXT, SAXPATH, SAXTAG (any case).
bool IsSideDataParameter(const std::string& name);

// What a request's side-data parameters ask for (a later entry replacing an earlier one); a
// lookup is asked for only when all three are there.
struct SideDataRequest {
    std::string path;
    std::string tag;
    std::string text;
    bool Asked() const { return !path.empty() && !tag.empty() && !text.empty(); }
};
SideDataRequest SideDataParameters(const ParamList& params);

} // namespace zv
