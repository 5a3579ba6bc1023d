/*
 * Builds the demo in two steps. First it paints a generated landscape into a fresh bitmap and
 * saves it into the folder as a JPEG at quality 92. Then it passes that file to StampFiles as the
 * only input, with default stamp options, which writes a PNG beside it. The stamped path is
 * printed on standard output only when stamping succeeded, so a script can capture it.
 */
#include "cli/DemoCommand.h"

#include "cli/DemoPicture.h"
#include "cli/StampCommand.h"
#include "cli/StampOptions.h"
#include "io/TIEImageIO.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vellinor {

namespace {

constexpr int kDemoWidth = 1600;
constexpr int kDemoHeight = 1067;

} // namespace

int RunDemoCommand(const std::vector<std::string>& args) {
    // Only the exact form --out-dir DIR is accepted; any other shape exits with 2, the
    // wrong-arguments status.
    if (args.size() != 2 || args[0] != "--out-dir") {
        std::fprintf(stderr, "usage: vellinor-cli demo --out-dir DIR\n");
        return 2;
    }
    const std::filesystem::path folder = args[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "vellinor-cli: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    const std::string photo = (folder / "vellinor-demo-photo.jpg").string();
    const std::string stamped = (folder / "vellinor-demo-stamped.png").string();
    {
        TIEImageIO io;
        PaintDemoPicture(*io.IEBitmap(), kDemoWidth, kDemoHeight);
        io.Params().JpegQuality = 92;
        io.SaveFile(photo);
        // After SaveFile, only AbortFlag is checked; when it is set, the stamp step is never
        // reached.
        if (io.AbortFlag) {
            std::fprintf(stderr, "vellinor-cli: cannot write %s\n", photo.c_str());
            return 1;
        }
    }
    TStampOptions options;
    options.Files.push_back({photo, stamped});
    const int status = StampFiles(options);
    // On failure the status from StampFiles is passed through unchanged, and its own messages have
    // already gone to standard error.
    if (status == 0) std::printf("%s\n", stamped.c_str());
    return status;
}

} // namespace vellinor
