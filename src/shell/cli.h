#pragma once
// tavrin-cli: the tag pages and tools without a window. Needs a QApplication (any platform plugin).

#include <iosfwd>
#include <string>
#include <vector>

namespace tavrin::shell {

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavrin::shell
