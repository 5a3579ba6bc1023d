// libFuzzer target: the option parser of `vellinor-cli stamp`, fed argument
// lists cut from the input at its zero bytes (paths, numbers, colours,
// settings and their refusals).

#include "cli/StampOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace vellinor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size && args.size() <= 64; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    std::string error;
    ParseStampOptions(args, error);
    ParseHtmlColor(args.front());
    return 0;
}
