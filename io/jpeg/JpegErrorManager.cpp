/*
 * Routes libjpeg's errors and warnings into a TJpegErrorManager whose first member is the
 * library's jpeg_error_mgr, so the library's err pointer can be cast back to the whole manager.
 * InitJpegErrorManager installs the routines and must run before the decompressor is created. On
 * an error, Message and MessageCode are filled, the text goes to the progress record, and control
 * longjmps to Jump, which the caller must have set with setjmp first. Warnings are only counted.
 * RaiseJpegError lets glue code fail the same way, and JpegMessageText shows a code's text with
 * "?" for its values.
 */
#include "io/jpeg/JpegErrorManager.h"

#include "io/TIOProgressRec.h"

#include <cctype>
#include <cstring>
#include <jerror.h>

namespace vellinor {

namespace {

// This cast holds only while Base stays the first member and cinfo->err points at the manager that
// InitJpegErrorManager set up.
TJpegErrorManager& ManagerOf(j_common_ptr cinfo) {
    // Base is the first member.
    return *reinterpret_cast<TJpegErrorManager*>(cinfo->err);
}

// Copies a printf format with every conversion replaced by "?".
std::string WithPlaceholders(const char* format) {
    std::string text;
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            ++p;
            continue;
        }
        // After a lone '%', the flags, width and precision are skipped up to the first letter,
        // then the length modifiers, and one '?' is written for the whole conversion. For example,
        // "%3ld" stops the first loop at 'l', the second loop skips 'l', and the outer ++p steps
        // past 'd'. So "%5.2f items" becomes "? items".
        ++p;
        while (*p != 0 && !std::isalpha(static_cast<unsigned char>(*p)))
            ++p; // flags, width, precision
        while (*p == 'l' || *p == 'h' || *p == 'z')
            ++p; // length modifiers
        text += '?';
        // A format that ends inside a conversion stops here, so the outer ++p never steps past the
        // terminator.
        if (*p == 0) break;
    }
    return text;
}

// The message text of code: the library's table, then the add-on table.
const char* MessageFormat(const jpeg_error_mgr& err, int code) {
    // Codes 1 to last_jpeg_message come from the library's table, and add-on codes are offset by
    // first_addon_message. Code 0 gives the table's first entry. Any other code gives nullptr,
    // which callers show as "Corrupted".
    if (code > 0 && code <= err.last_jpeg_message) return err.jpeg_message_table[code];
    if (err.addon_message_table != nullptr && code >= err.first_addon_message &&
        code <= err.last_addon_message)
        return err.addon_message_table[code - err.first_addon_message];
    return code == 0 ? err.jpeg_message_table[0] : nullptr;
}

// The message of the code being raised with its values filled in, as the
// library's own format_message writes it: a "%s" message takes the string
// parameter, any other the integer ones.
std::string FilledMessage(const jpeg_error_mgr& err) {
    const char* format = MessageFormat(err, err.msg_code);
    if (format == nullptr) return "Corrupted";
    char text[JMSG_LENGTH_MAX] = {};
    if (std::strstr(format, "%s") != nullptr) {
        char parameter[JMSG_STR_PARM_MAX + 1] = {};
        // msg_parm.s need not end in a zero when it is full. It is copied into a buffer one byte
        // longer, whose last byte stays zero.
        std::memcpy(parameter, err.msg_parm.s, JMSG_STR_PARM_MAX);
        std::snprintf(text, sizeof text, format, parameter);
    } else {
        const int* i = err.msg_parm.i;
        // All eight integers are passed. printf uses as many as the format names and ignores the
        // rest.
        std::snprintf(text, sizeof text, format, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
    }
    return text;
}

void Stop(j_common_ptr cinfo, const std::string& text, bool wantsException) {
    TJpegErrorManager& manager = ManagerOf(cinfo);
    // snprintf cuts the text to Message's fixed size. When Progress is set, it is failed with the
    // same full text.
    std::snprintf(manager.Message, sizeof manager.Message, "%s", text.c_str());
    manager.WantsException = wantsException;
    if (manager.Progress != nullptr) manager.Progress->Fail(text);
}

[[noreturn]] void ExitRoutine(j_common_ptr cinfo) {
    TJpegErrorManager& manager = ManagerOf(cinfo);
    const int code = cinfo->err->msg_code;
    manager.MessageCode = code;
    // Built in a block of its own: the string is gone before the longjmp.
    {
        const std::string text = FilledMessage(*cinfo->err);
        // JERR_TOO_LITTLE_DATA still stops and jumps, but it sets WantsException to false.
        Stop(cinfo, text, code != JERR_TOO_LITTLE_DATA);
    }
    // Returns into the frame that called setjmp on Jump. That frame must still be live.
    std::longjmp(manager.Jump, 1);
}

void EmitRoutine(j_common_ptr cinfo, int level) {
    // The library passes level -1 for warnings. Higher levels are trace messages and are dropped
    // without being counted.
    if (level != -1) return;
    TJpegErrorManager& manager = ManagerOf(cinfo);
    ++manager.Warnings;
    manager.LastWarning = cinfo->err->msg_code;
    ++cinfo->err->num_warnings;
}

// Nothing is printed. Callers learn of problems through Message, Warnings and LastWarning.
void OutputRoutine(j_common_ptr) {}

void FormatRoutine(j_common_ptr cinfo, char* buffer) {
    std::snprintf(buffer, JMSG_LENGTH_MAX, "%s", FilledMessage(*cinfo->err).c_str());
}

// The library calls this when the object is reset, so warning counts do not carry over from one
// datastream to the next.
void ResetRoutine(j_common_ptr cinfo) {
    TJpegErrorManager& manager = ManagerOf(cinfo);
    manager.Warnings = 0;
    manager.LastWarning = 0;
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

} // namespace

std::string JpegMessageText(const jpeg_error_mgr& err, int code) {
    const char* format = MessageFormat(err, code);
    return format == nullptr ? "Corrupted" : WithPlaceholders(format);
}

// The overrides replace jpeg_std_error's defaults, which print to stderr and end the process on an
// error. The returned pointer is meant for cinfo->err.
jpeg_error_mgr* InitJpegErrorManager(TJpegErrorManager& manager, const TIOProgressRec* progress) {
    jpeg_std_error(&manager.Base);
    manager.Base.error_exit = ExitRoutine;
    manager.Base.emit_message = EmitRoutine;
    manager.Base.output_message = OutputRoutine;
    manager.Base.format_message = FormatRoutine;
    manager.Base.reset_error_mgr = ResetRoutine;
    manager.Progress = progress;
    return &manager.Base;
}

// MessageCode 0 marks an error raised by this code rather than by a library message. Such an error
// always asks for an exception.
void RaiseJpegError(j_common_ptr cinfo, const char* message) {
    TJpegErrorManager& manager = ManagerOf(cinfo);
    manager.MessageCode = 0;
    Stop(cinfo, message, true);
    std::longjmp(manager.Jump, 1);
}

} // namespace vellinor
