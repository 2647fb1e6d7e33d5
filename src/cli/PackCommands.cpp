// zavizedu-cli pack, unpack and packside: build catalogs and side-data files.
#include "catalog/Packer.h"
#include "cli/Commands.h"

#include <memory>

namespace zv::cli {
namespace {

// The parser writes the two positional paths into these strings, so this object must outlive both
// parsing and the command's run.
struct TwoPaths {
    std::string from;
    std::string to;
};

// A command of two required paths, source first.
CLI::App* AddTwoPaths(CLI::App& tool, const char* name, const std::string& summary, TwoPaths& paths,
                      const char* from, const std::string& fromHelp, const char* to,
                      const std::string& toHelp) {
    // The subcommand is owned by tool. Both options are required, so parsing fails before the run
    // callback if either path is missing.
    CLI::App* line = tool.add_subcommand(name, summary);
    line->add_option(from, paths.from, fromHelp)->required()->type_name("PATH");
    line->add_option(to, paths.to, toHelp)->required()->type_name("PATH");
    return line;
}

} // namespace

Command AddPack(CLI::App& tool) {
    // Held by shared pointers because the registered options write into these objects and the
    // returned lambda reads them after AddPack returns; locals would dangle.
    auto paths = std::make_shared<TwoPaths>();
    auto compressControl = std::make_shared<bool>(false);
    CLI::App* line = AddTwoPaths(
        tool, "pack", "Build a catalog from a folder (the reverse of unpack)", *paths, "SOURCE_DIR",
        "Folder holding control.xml and the files it names", "OUT.tbe", "Catalog file to write");
    line->add_flag("--compress-control", *compressControl, "Compress the control block");
    line->footer(CommandFooter(
        "SOURCE_DIR holds control.xml, the control document in which every element that "
        "names a block carries FILE=\"relative path\" instead of ID. pack numbers the blocks, "
        "compresses those whose element says COMPRESSED is true, and writes the header, the "
        "control block and the directory.",
        "the catalog was written"));
    // Returns 0 once Pack returns; this callback has no other exit status.
    return {line, [paths, compressControl] {
                Pack(paths->from, paths->to, *compressControl);
                return 0;
            }};
}

Command AddUnpack(CLI::App& tool) {
    auto paths = std::make_shared<TwoPaths>();
    auto force = std::make_shared<bool>(false);
    CLI::App* line =
        AddTwoPaths(tool, "unpack", "Write a catalog out as a folder that pack reads", *paths,
                    "CATALOG", "Catalog file (.tbe)", "OUT_DIR", "Folder to write");
    line->add_flag("--force", *force,
                   "Write into an OUT_DIR that is not empty, replacing files of the same names");
    line->footer(CommandFooter("Writes control.xml, with FILE=\"relative path\" in place of "
                               "each block's ID, and the blocks as files; pack of the folder "
                               "gives an equivalent catalog. OUT_DIR and its missing parents "
                               "are created; an OUT_DIR that is not empty is refused without "
                               "--force, and one that is a file always, with nothing written.",
                               "the folder was written"));
    // The force flag is handed to Unpack, which applies the OUT_DIR rules given in the footer.
    return {line, [paths, force] {
                Unpack(paths->from, paths->to, *force);
                return 0;
            }};
}

Command AddPackSide(CLI::App& tool) {
    auto paths = std::make_shared<TwoPaths>();
    CLI::App* line =
        AddTwoPaths(tool, "packside", "Compress an XML file into a side-data file (.tbr)", *paths,
                    "XML", "XML file to compress", "OUT.tbr", "Side-data file to write");
    line->footer(CommandFooter("The .tbr is what a page link's SAXPATH reads in place of the "
                               "XML beside the catalog.",
                               "the file was written"));
    // packside has no flags, so only the two paths reach PackSideData.
    return {line, [paths] {
                PackSideData(paths->from, paths->to);
                return 0;
            }};
}

} // namespace zv::cli
