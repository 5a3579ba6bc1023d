#pragma once
// `vellinor-cli demo --out-dir DIR`: writes a generated photograph into DIR,
// stamps it as the window would with its default settings, and prints the
// path of the stamped picture.

#include <string>
#include <vector>

namespace vellinor {

int RunDemoCommand(const std::vector<std::string>& args);

} // namespace vellinor
