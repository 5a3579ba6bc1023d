/*
 * Builds the one-line messages shown when a picture cannot be opened or saved. RunFileOperation
 * runs the load or save, turns a thrown error into reason text and sets the io's AbortFlag.
 * OpenFailureMessage and SaveFailureMessage then take the first non-empty reason from three
 * sources, in order: the operation's own reason, the registry check of the file's extension
 * (ReadReasonOf or WriteReasonOf), and the codec's text. Message joins the parts into a single
 * line.
 */
#include "shell/FileFailureMessages.h"

#include "io/FormatDetection.h"
#include "io/FormatRegistry.h"
#include "io/ImageCodec.h"
#include "io/TIEImageIO.h"
#include "shell/InterfaceTexts.h"

namespace vellinor {

namespace {

// The path follows the text directly. The separator is added only when a reason exists.
// simplified() trims both ends and turns each run of whitespace, newlines included, into one
// space. For example, the text, "a.jpg" and a reason of "x\ny" give "无法打开文件 a.jpg: x y".
QString Message(const char* text, const QString& path, const QString& reason) {
    QString message = UiText(text) + path;
    if (!reason.isEmpty()) message += UiText(texts::kReasonSeparator) + reason;
    // One line: the status panel shows it too.
    return message.simplified();
}

QString Unsupported() {
    return UiText(texts::kUnsupportedFormat);
}

} // namespace

// Takes the text after the last `". ` in the message. For example, `Cannot open file "x". Access
// denied` gives "Access denied". If there is no such mark, the whole message is returned.
QString ReasonOf(const EStreamError& error) {
    // The message names the file in quotes and ends with the system's text.
    const QString message = QString::fromUtf8(error.what());
    const qsizetype at = message.lastIndexOf(QStringLiteral("\". "));
    return at < 0 ? message : message.mid(at + 3);
}

namespace {

// An empty result means a reader exists, so FirstOf falls through to the codec's reason. A
// registered format that is not built in needs a ReadProc. A built-in format needs a codec with
// Read.
QString ReadReasonOf(const QString& path) {
    InitializeImageIO();
    const TIEFileFormatInfo* info = FindFormatByExtension(LowerExtension(path.toStdString()));
    if (info == nullptr) return Unsupported();
    if (!info->IsBuiltIn) return info->ReadProc ? QString() : Unsupported();
    const TIECodec* codec = FindCodec(info->FormatId);
    return codec != nullptr && codec->Read ? QString() : Unsupported();
}

// An extension that maps to a save format is judged only by that codec's Write. Any other
// extension passes only through a registered format that is not built in and has a WriteProc.
QString WriteReasonOf(const QString& path) {
    InitializeImageIO();
    const std::string ext = LowerExtension(path.toStdString());
    if (const TIOFormatId format = TIEImageIO::SaveFormatOfExtension(ext); format != iofUnknown) {
        const TIECodec* codec = FindCodec(format);
        return codec != nullptr && codec->Write ? QString() : Unsupported();
    }
    const TIEFileFormatInfo* info = FindFormatByExtension(ext);
    return info != nullptr && !info->IsBuiltIn && info->WriteProc ? QString() : Unsupported();
}

} // namespace

// EStreamError is tried first, so its reason is cut down by ReasonOf. Other std::exception errors
// keep their full what() text. On success the result is empty.
QString RunFileOperation(TIEImageIO& io, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EStreamError& error) {
        io.AbortFlag = true;
        return ReasonOf(error);
    } catch (const std::exception& error) {
        io.AbortFlag = true;
        return QString::fromUtf8(error.what());
    }
    return {};
}

namespace {

// Returns the first non-empty argument, in order. All three have already been computed as
// arguments.
QString FirstOf(const QString& a, const QString& b, const QString& c) {
    return !a.isEmpty() ? a : !b.isEmpty() ? b : c;
}

} // namespace

// ReadReasonOf runs even when reason is already non-empty.
QString OpenFailureMessage(const QString& path, const QString& reason, const QString& codecReason) {
    return Message(texts::kCannotOpenFile, path, FirstOf(reason, ReadReasonOf(path), codecReason));
}

QString PartialPictureMessage(const QString& path, const QString& warning) {
    return Message(texts::kIncompleteFile, path, warning);
}

QString SaveFailureMessage(const QString& path, const QString& reason, const QString& codecReason) {
    return Message(texts::kCannotSaveFile, path, FirstOf(reason, WriteReasonOf(path), codecReason));
}

} // namespace vellinor
