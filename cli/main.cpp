// vellinor-cli: the image library from the command line.
//   decode IN OUT.pam          load IN, write frame 0 as 8-bit PAM
//   convert IN OUT [--set F=V ...]
//                              load IN, set parameters, save by OUT's extension
//   info IN                    the parameters record after loading IN
//   detect IN                  the format IN's content shows (id, description)
//   formats                    the formats with a reader or writer, one a line
//   formats --corpus           corpus folders of the formats with a reader
//   formats --fuzz-seeds       "TARGET FOLDER": the corpus folders seeding each
//                              fuzz target
//   formats --mime-types       the MIME types of the formats with a reader
//   stamp IN... (-o OUT | --out-dir DIR) [options]
//                              stamp as the window does (--help)
//   demo --out-dir DIR         stamp a generated picture, print its path
// A file that ends early fails with its reason, unless --allow-partial
// (decode, convert, stamp) keeps what was read.
// Exit status 0, or 1 with one line on standard error (stamp: see StampCommand.h).

#include "cli/CommandHelp.h"
#include "cli/DemoCommand.h"
#include "cli/PamWriter.h"
#include "cli/StampCommand.h"
#include "io/FormatDetection.h"
#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/LoadForCommand.h"
#include "io/ReplacingFile.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "io/TemporaryFiles.h"
#include "io/WindowFormats.h"
#include "io/WriterNotes.h"
#include "io/jpeg/JpegBlockStream.h"
#include "platform/FileBytes.h"
#include "view/PhotoSafeSave.h"
#include "view/UprightPicture.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace vellinor;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "vellinor-cli: %s\n", message.c_str());
    return 1;
}

int Usage() {
    return Fail("usage: vellinor-cli decode IN OUT.pam [--allow-partial] | convert IN OUT "
                "[--set Field=value ...] [--allow-partial] "
                "| info IN | detect IN | formats [--corpus | --fuzz-seeds | --mime-types] | stamp "
                "IN... (-o OUT | "
                "--out-dir DIR) [options] "
                "| demo --out-dir DIR");
}

int CannotRead(const std::string& name, const std::string& why) {
    return Fail("cannot read " + name + ": " + why);
}

int Decode(const std::string& in, const std::string& out, bool allowPartial) {
    TIEImageIO io;
    if (const std::string why = LoadForCommand(io, in, allowPartial); !why.empty())
        return CannotRead(in, why);
    const TIECodec* codec = FindCodec(io.Params().FileFormat);
    if (codec != nullptr && codec->OrientationDefinesPicture) TurnUpright(io);
    if (!WritePam(*io.IEBitmap(), out)) return Fail("cannot write " + out);
    return 0;
}

// A JPEG into a JPEG with nothing to change: its coefficients are copied
// while they are read, no pixel decoded. False (nothing written) when that
// does not apply or the source was damaged; the whole-picture way then runs.
bool CopyJpegBlocks(const std::string& in, const std::string& out) {
    if (SavedFormatOf(out) != iofJPEG || DetectFileFormat(in, false) != iofJPEG) return false;
    TReplacingFile file(out);
    TJpegBlockStream stream;
    if (!stream.Open(in, file.Stream()) || !stream.Finish() || stream.SourceWarned()) return false;
    if (!file.Commit()) return false;
    std::fprintf(stderr, "vellinor-cli: %s %s\n", out.c_str(),
                 BlocksKeptWay(stream, false).c_str());
    return true;
}

// A file that the output's format can take over whole (a JPEG into JPEG
// XL): recompressed without decoding its pixels, so that it can be given back
// byte for byte. False (nothing written) when that does not apply or fails.
bool TranscodeUnchanged(const std::string& in, const std::string& out) {
    const TIECodec* codec = FindCodec(SavedFormatOf(out));
    if (codec == nullptr || !codec->Transcode ||
        DetectFileFormat(in, false) != codec->TranscodesFrom)
        return false;
    const std::vector<uint8_t> source = FileBytes(in);
    TReplacingFile file(out);
    TIEImageIO defaults;
    const std::string why = codec->Transcode(source, file.Stream(), defaults.Params());
    if (!why.empty() || !file.Commit()) return false;
    std::fprintf(stderr,
                 "vellinor-cli: %s recompressed losslessly (the %s can be given back byte "
                 "for byte)\n",
                 out.c_str(), FindCodec(codec->TranscodesFrom)->Description.c_str());
    return true;
}

int Convert(const std::string& in, const std::string& out, const std::vector<std::string>& sets,
            bool allowPartial, bool reencode) {
    if (!reencode && sets.empty() && (CopyJpegBlocks(in, out) || TranscodeUnchanged(in, out)))
        return 0;
    TIEImageIO io;
    if (const std::string why = LoadForCommand(io, in, allowPartial); !why.empty())
        return CannotRead(in, why);
    const TPhotoSource source = CapturePhotoSource(
        io, in, SavedFormatOf(out) == iofJPEG && !reencode ? TKeepDecoded::Copy : TKeepDecoded::No);
    TPhotoSaveOptions save;
    save.Reencode = reencode;
    for (const std::string& assignment : sets) {
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos) return Fail("--set takes Field=value, not " + assignment);
        const std::string field = assignment.substr(0, equals);
        const std::string why = SetParamChecked(io.Params(), field, assignment.substr(equals + 1));
        if (!why.empty()) return Fail("cannot set " + assignment + ": " + why);
        save.NoteSetting(field);
    }
    save.Reencode = save.Reencode || !io.Params().JpegKeepBlocks;
    UseSourceQuality(io, out, source, save);
    const TParamSnapshot asked = SnapshotParams(io.Params());
    const TPhotoSaveOutcome saved = SavePhoto(io, out, source, save);
    if (!saved.Written) return Fail("cannot write " + out + ": " + saved.Problem);
    if (!saved.Way.empty())
        std::fprintf(stderr, "vellinor-cli: %s %s\n", out.c_str(), saved.Way.c_str());
    for (const std::string& change : ChangedSettings(asked, io.Params()))
        std::fprintf(stderr, "vellinor-cli: %s written with %s\n", out.c_str(), change.c_str());
    return 0;
}

int Info(const std::string& in) {
    TIEImageIO io;
    if (const std::string why = LoadForCommand(io, in, true); !why.empty())
        return CannotRead(in, why);
    if (!io.Warning.empty()) std::printf("Warning: %s\n", io.Warning.c_str());
    for (const auto& [name, value] : ListParams(io.Params()))
        std::printf("%s: %s\n", name.c_str(), value.c_str());
    return 0;
}

// id, read/write, description, extensions; tab-separated.
int Formats() {
    for (const TIEFileFormatInfo& info : FileFormats()) {
        const TIECodec* codec = info.IsBuiltIn ? FindCodec(info.FormatId) : nullptr;
        const bool reads =
            codec != nullptr ? static_cast<bool>(codec->Read) : static_cast<bool>(info.ReadProc);
        const bool writes =
            codec != nullptr ? static_cast<bool>(codec->Write) : static_cast<bool>(info.WriteProc);
        if (!reads && !writes) continue;
        std::printf("%d\t%s%s\t%s\t%s\n", info.FormatId, reads ? "r" : "-", writes ? "w" : "-",
                    info.Description.c_str(), info.ExtensionList.c_str());
    }
    return 0;
}

int Detect(const std::string& in) {
    const TIOFormatId id = DetectFileFormat(in, false);
    const TIEFileFormatInfo* info = id != iofUnknown ? FindFormatById(id) : nullptr;
    if (info == nullptr) return Fail("cannot tell the format of " + in);
    std::printf("%d\t%s\n", id, info->Description.c_str());
    return 0;
}

int MimeTypes() {
    std::printf("%s\n", ReadableMimeTypes().c_str());
    return 0;
}

int CorpusFolders() {
    for (const std::string& folder : ReadableFormatFolders())
        std::printf("%s\n", folder.c_str());
    return 0;
}

int FuzzSeeds() {
    for (const auto& [target, folder] : FuzzSeedFolders())
        std::printf("%s %s\n", target.c_str(), folder.c_str());
    return 0;
}

// A command's words after its name: file names (all words after "--" are
// file names, so a name may start with a dash), --set values and flags.
struct TCommandLine {
    std::vector<std::string> Files;
    std::vector<std::string> Sets;
    std::vector<std::string> Options;
    bool Valid = true;
};

TCommandLine SplitCommandLine(const std::vector<std::string>& args) {
    TCommandLine line;
    bool onlyFiles = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyFiles || a.size() < 2 || a[0] != '-') {
            line.Files.push_back(a);
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "--set") {
            if (i + 1 >= args.size())
                line.Valid = false;
            else
                line.Sets.push_back(args[++i]);
        } else if (a.rfind("--set=", 0) == 0) {
            line.Sets.push_back(a.substr(6));
        } else {
            line.Options.push_back(a);
        }
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    RemoveTemporaryFilesOnSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto asksHelp = [](const std::string& a) { return a == "--help" || a == "-h"; };
    if (args.empty() || asksHelp(args[0]) || args[0] == "help") {
        std::fputs(kProgramHelp, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args.size() == 2 && asksHelp(args[1]) && !CommandHelp(args[0]).empty()) {
        std::fwrite(CommandHelp(args[0]).data(), 1, CommandHelp(args[0]).size(), stdout);
        return 0;
    }
    try {
        if (!args.empty() && args[0] == "stamp")
            return RunStampCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        if (!args.empty() && args[0] == "demo")
            return RunDemoCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        const std::string command = args[0];
        const TCommandLine line = SplitCommandLine(args);
        if (!line.Valid) return Usage();
        const std::vector<std::string>& files = line.Files;
        if (command == "decode") {
            for (const std::string& option : line.Options)
                if (option != "--allow-partial") return Usage();
            if (files.size() != 2 || !line.Sets.empty()) return Usage();
            return Decode(files[0], files[1], !line.Options.empty());
        }
        if (command == "convert") {
            bool allowPartial = false, reencode = false;
            for (const std::string& option : line.Options) {
                allowPartial = allowPartial || option == "--allow-partial";
                reencode = reencode || option == "--reencode";
                if (option != "--allow-partial" && option != "--reencode") return Usage();
            }
            if (files.size() != 2) return Usage();
            return Convert(files[0], files[1], line.Sets, allowPartial, reencode);
        }
        if ((command == "info" || command == "detect") && files.size() == 1 &&
            line.Options.empty() && line.Sets.empty())
            return command == "info" ? Info(files[0]) : Detect(files[0]);
        if (args.size() == 1 && args[0] == "formats") return Formats();
        if (args.size() == 2 && args[0] == "formats" && args[1] == "--corpus")
            return CorpusFolders();
        if (args.size() == 2 && args[0] == "formats" && args[1] == "--mime-types")
            return MimeTypes();
        if (args.size() == 2 && args[0] == "formats" && args[1] == "--fuzz-seeds")
            return FuzzSeeds();
    } catch (const std::exception& e) {
        return Fail(e.what());
    } catch (...) {
        return Fail("unexpected failure");
    }
    return Usage();
}
