// Data kit writers for token files and the configuration file "kq7.ini".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

// A token file from lines of tokens: a token that is empty or holds whitespace, a quote-free
// text, is written in double quotes. `lineEnd` is "\n" or "\r\n".
std::string TokenText(const std::vector<std::vector<std::string>>& lines, const std::string& lineEnd = "\n");

// A small token file that shows every rule of the format: quoted text, comments, blank and
// comment-only lines, CR LF line ends.
std::string TokenSampleText();
std::vector<std::vector<std::string>> TokenSampleLines();  // the tokens TokenSampleText holds

// "kq7.ini" with every key in file order: the default values, with `values` (key -> value text
// as written, e.g. "No", "12", "1.300000") in place of the defaults.
std::string ConfigText(const std::map<std::string, std::string>& values = {});
// The settings of the sample installation.
const std::map<std::string, std::string>& SampleConfigValues();

}  // namespace datakit
