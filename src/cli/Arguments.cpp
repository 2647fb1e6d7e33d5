/*
 * Splits command-line words into positional words, value options (an option together with the word
 * after it) and flags, using two lists of known option names. Any other word starting with "--"
 * throws UsageError. Value and Flag then look options up by exact name.
 */
#include "cli/Arguments.h"

#include <algorithm>

namespace zv::cli {

Arguments::Arguments(const std::vector<std::string>& args,
                     const std::vector<std::string>& valueOptions,
                     const std::vector<std::string>& flagOptions) {
    auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Words not starting with "--", including single-dash words, are positional, and so is
        // "--" itself. Words after "--" are still parsed as options.
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            positional_.push_back(arg);
        } else if (known(valueOptions, arg)) {
            if (i + 1 >= args.size())
                throw UsageError(arg + " needs a value");
            // The next word is taken as the value even when it starts with "--"; for example,
            // "--out --force" gives --out the value "--force".
            values_.emplace_back(arg, args[++i]);
        } else if (known(flagOptions, arg)) {
            flags_.push_back(arg);
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
}

std::optional<std::string> Arguments::Value(const std::string& name) const {
    // When an option is given more than once, the first value wins.
    for (const auto& [key, value] : values_) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

bool Arguments::Flag(const std::string& name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

} // namespace zv::cli
