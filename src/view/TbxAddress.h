#pragma once

#include <string>

namespace zv {

// What a TBX:// address in a page asks of the viewer.
enum class TbxCommand {
    NotTbx,      // not a TBX:// address at all: the browser follows it
    Navigate,    // show the object(s) an object id or XPath selects
    OpenCatalog, // open a catalog beside the current one
    Tree,        // show or hide the tree pane
    View,        // switch the catalog's view
    SaveAs,      // save the user data
    OpenUserData,
    Print,
    Unknown, // TBX:// with a command this program does not have
};

// A TBX:// address taken apart. Commands are matched at the start of the text after the
// scheme, in any case; "%20" reads as a blank and a trailing slash is dropped.
struct TbxAddress {
    TbxCommand command = TbxCommand::NotTbx;
    std::string address;   // the address after "%20" and the trailing slash were handled
    std::string target;    // Navigate: an object id or an XPath
    std::string paramText; // Navigate, View: the text after "?" ("a=1&g_b=2")
    bool showTree = false; // Tree: "=1" at the end
    std::string viewName;  // View
    // OpenCatalog: the catalog's name relative to the current catalog's folder, with ".tbe"
    // and "/" as the folder separator, and the page command after "/default.asp?".
    std::string catalogFile;
    std::string pageCommand;
    std::string saveAsText; // SaveAs
};

TbxAddress ParseTbxAddress(const std::string& url);

// The XPath a Navigate target selects with: an object id stands for every element with it.
std::string NavigateXPath(const std::string& target);

} // namespace zv
