/*
 * Reads DICOM data elements until the pixel data element at the top level, recording each one and
 * building the reading context from them. TDataSetWalker reads a header, then reads the value if
 * its length is definite, and stores the element in params.DicomTags. Elements at the top level
 * are then interpreted into TDicomContext: the transfer syntax and the group 0028 image
 * description, including the palettes. Reading the transfer syntax switches the reader to big
 * endian, or schedules inflating of the rest of the stream once group 2 ends. A depth counter
 * marks elements nested in undefined-length sequences or items, so their pixel data and image
 * fields are not taken as the image's.
 */
#include "io/dicom/DicomDataSet.h"

#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <zlib.h>

namespace vellinor {

namespace {

// No data set we read is larger than this.
constexpr int64_t kLargestInflatedDataSet = int64_t{1} << 30;

// Only trailing NUL and space padding is removed, so "ORIGINAL " becomes "ORIGINAL" while inner
// spaces stay.
std::string TextOf(const std::vector<uint8_t>& value) {
    std::string text(value.begin(), value.end());
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Reads every remaining byte and inflates it as raw deflate, because negative window bits mean no
// zlib header. The output limit is 256 times the packed size, but at least 64 MiB and at most 1
// GiB; for example, 1 MiB packed allows 256 MiB. Returns null only when inflateInit2 fails.
std::unique_ptr<TStream> InflateRest(TStream& stream) {
    const std::vector<uint8_t> packed = ReadBlock(stream, BytesLeft(stream));
    // Data sets deflate far less than the format allows; a bomb stops here.
    const int64_t limit = std::min<int64_t>(
        kLargestInflatedDataSet,
        std::max<int64_t>(int64_t{64} << 20, static_cast<int64_t>(packed.size()) * 256));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return nullptr;
    std::vector<uint8_t> out;
    z.next_in = const_cast<Bytef*>(packed.data());
    // Input beyond UINT32_MAX bytes is not handed to zlib.
    z.avail_in = static_cast<uInt>(std::min<size_t>(packed.size(), UINT32_MAX));
    int result = Z_OK;
    uint8_t chunk[65536];
    // Ends on stream end, on any error, or once the limit is reached; the output can pass the
    // limit by at most one 64 KiB chunk.
    while (result == Z_OK && static_cast<int64_t>(out.size()) < limit) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // A damaged stream still gives the elements before the damage.
    return std::make_unique<TMemoryStream>(std::move(out));
}

class TDataSetWalker {
public:
    TDataSetWalker(TDicomElementReader& reader, TIOParamsVals& params, TDicomContext& context)
        : fReader(reader), fParams(params), fContext(context) {}

    TDicomPixelElement Walk(std::unique_ptr<TStream>& inflated);

private:
    void Interpret(const TDicomElementHeader& header, const std::vector<uint8_t>& value);
    void InterpretImage(uint16_t element, const TDicomElementHeader& header,
                        const std::vector<uint8_t>& value);
    int64_t Number(const TDicomElementHeader& header, const std::vector<uint8_t>& value) const;
    std::vector<uint16_t> Words(const TDicomElementHeader& header,
                                const std::vector<uint8_t>& value) const;

    TDicomElementReader& fReader;
    TIOParamsVals& fParams;
    TDicomContext& fContext;
    // Either of BitsAllocated and BitsStored fills in the other until that one is read itself.
    bool fBitsAllocatedSet = false;
    bool fBitsStoredSet = false;
    // Sequences and items of undefined length entered and not yet left: what
    // they hold (an icon's pixel data, say) is not the image's.
    int fDepth = 0;
};

// Returns with Found false when a header or value read fails or inflating fails; Found is true
// only at top-level pixel data, with its header read and its value left unread.
TDicomPixelElement TDataSetWalker::Walk(std::unique_ptr<TStream>& inflated) {
    TDicomPixelElement pixel;
    int64_t streamSize = fReader.Stream().Size();
    bool deflatePending = false;
    TDicomElementHeader header;
    for (;;) {
        // Inflating waits until the next element's group is not 2, because the file meta group
        // precedes the deflated part. At end of stream PeekGroup returns -1, which also triggers
        // it.
        if (deflatePending && fReader.PeekGroup() != 2) {
            inflated = InflateRest(fReader.Stream());
            if (!inflated) return pixel;
            fReader.SwitchStream(*inflated);
            // Later length checks compare against the inflated size, not the file's.
            streamSize = inflated->Size();
            deflatePending = false;
        }
        if (!fReader.ReadHeader(header)) return pixel;
        const uint32_t tag = header.Tag();
        if (tag == kTagPixelData && fDepth == 0) {
            pixel.Found = true;
            pixel.Length = header.Length;
            pixel.VR = header.VR;
            return pixel;
        }
        // Delimiters close one level, never going below zero.
        if (tag == kTagSequenceDelimitation || tag == kTagItemDelimitation) {
            fDepth = std::max(0, fDepth - 1);
            continue;
        }
        // A sequence or item of undefined length is not read as a value; its elements arrive one
        // by one through this loop. A sequence with a definite length is instead read and stored
        // as a single value, and its contents are not walked.
        if (header.UndefinedLength()) {
            // The elements inside are read as they come.
            ++fDepth;
            continue;
        }
        // Empty elements, and those whose length reaches the stream size, are neither stored nor
        // interpreted.
        if (header.Length == 0 || header.Length >= streamSize) continue;
        const std::vector<uint8_t> value = fReader.ReadValue(header.Length);
        if (value.size() < header.Length) return pixel;
        TIEDICOMTag entry;
        entry.Group = header.Group;
        entry.Element = header.Element;
        entry.VR = header.VR;
        entry.Length = static_cast<int32_t>(header.Length);
        entry.Value = value;
        // The stored Value holds one byte more than Length: a terminating zero.
        entry.Value.push_back(0);
        fParams.DicomTags.push_back(std::move(entry));
        // Nested elements are stored but never change the context.
        if (fDepth == 0) Interpret(header, value);
        // Byte order and deflation follow whatever TransferSyntax holds at this point, which
        // Interpret has just set when this element is at the top level.
        if (tag == DicomTag(2, 0x10)) {
            fReader.BigEndian = fContext.TransferSyntax == dicom_syntax::kExplicitBigEndian;
            deflatePending = fContext.TransferSyntax == dicom_syntax::kDeflated;
        }
    }
}

// UL and SL take four bytes, SL signed. Other binary VRs with two or more bytes take 16 bits, SS
// signed. IS, DS and shorter values are parsed as decimal text, giving 0 when there is no number.
// For example, US bytes 00 02 read little endian give 512.
int64_t TDataSetWalker::Number(const TDicomElementHeader& header,
                               const std::vector<uint8_t>& value) const {
    const std::string& vr = header.VR;
    if (value.size() >= 4 && (vr == "UL" || vr == "SL")) {
        const uint32_t v = fReader.DoubleWord(value.data(), header.Group);
        return vr == "SL" ? static_cast<int32_t>(v) : int64_t{v};
    }
    if (value.size() >= 2 && vr != "IS" && vr != "DS") {
        const uint16_t v = fReader.Word(value.data(), header.Group);
        return vr == "SS" ? static_cast<int16_t>(v) : int64_t{v};
    }
    return static_cast<int64_t>(DicomDecimal(value, 0));
}

// An odd trailing byte is dropped.
std::vector<uint16_t> TDataSetWalker::Words(const TDicomElementHeader& header,
                                            const std::vector<uint8_t>& value) const {
    std::vector<uint16_t> words(value.size() / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = fReader.Word(value.data() + 2 * i, header.Group);
    return words;
}

void TDataSetWalker::Interpret(const TDicomElementHeader& header,
                               const std::vector<uint8_t>& value) {
    if (header.Tag() == DicomTag(2, 0x10)) {
        fContext.TransferSyntax = TextOf(value);
    } else if (header.Group == 0x0028) {
        InterpretImage(header.Element, header, value);
    }
}

void TDataSetWalker::InterpretImage(uint16_t element, const TDicomElementHeader& header,
                                    const std::vector<uint8_t>& value) {
    // Counts are clamped to 0..65535, so "-5" becomes 0.
    auto count = [&] {
        return static_cast<int>(std::clamp<int64_t>(Number(header, value), 0, 65535));
    };
    switch (element) {
    case 0x0002:
        fContext.SamplesPerPixel = count();
        break;
    case 0x0004:
        fContext.Photometric = TextOf(value);
        break;
    case 0x0006:
        fContext.PlanarConfiguration = count();
        break;
    case 0x0008:
        // Unparsable text gives 1; the value is clamped to 0..1e9.
        fContext.NumberOfFrames = static_cast<int>(std::clamp(DicomDecimal(value, 1), 0.0, 1e9));
        break;
    case 0x0010:
        fContext.Rows = count();
        break;
    case 0x0011:
        fContext.Columns = count();
        break;
    case 0x0100:
        fContext.BitsAllocated = count();
        fBitsAllocatedSet = true;
        if (!fBitsStoredSet) fContext.BitsStored = fContext.BitsAllocated;
        break;
    case 0x0101:
        fContext.BitsStored = count();
        fBitsStoredSet = true;
        if (!fBitsAllocatedSet) fContext.BitsAllocated = fContext.BitsStored;
        break;
    case 0x0103:
        fContext.PixelRepresentation = count();
        break;
    case 0x1050: {
        const double centre = DicomDecimal(value, -1);
        // A centre of 0 is stored as -1, so HasWindow treats it as absent.
        fContext.WindowCenter = centre == 0 ? -1 : centre;
        break;
    }
    case 0x1051:
        fContext.WindowWidth = DicomDecimal(value, -1);
        break;
    case 0x1052:
        fContext.RescaleIntercept = DicomDecimal(value, 0);
        break;
    case 0x1053:
        fContext.RescaleSlope = DicomDecimal(value, 1);
        break;
    case 0x1101:
    case 0x1102:
    case 0x1103: {
        const std::vector<uint16_t> words = Words(header, value);
        if (words.size() < 3) break;
        // Element minus 0x1101 indexes red, green and blue as 0, 1, 2. A first entry of 0 means
        // 65536 entries. FirstValue is read as signed only if PixelRepresentation was interpreted
        // before this element.
        TDicomLutDescriptor& d = fContext.PaletteDescriptors[element - 0x1101];
        d.Entries = words[0] == 0 ? 65536 : words[0];
        d.FirstValue = fContext.Signed() ? static_cast<int16_t>(words[1]) : words[1];
        d.Bits = words[2];
        break;
    }
    case 0x1201:
        fContext.RedPalette = Words(header, value);
        break;
    case 0x1202:
        fContext.GreenPalette = Words(header, value);
        break;
    case 0x1203:
        fContext.BluePalette = Words(header, value);
        break;
    default:
        break;
    }
}

} // namespace

// Removes every space and NUL, not only the trailing ones, so "palette color" gives
// "PALETTECOLOR".
std::string TDicomContext::PhotometricName() const {
    std::string name;
    for (char c : Photometric)
        if (c != ' ' && c != '\0')
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool TDicomContext::HasPalette() const {
    return PhotometricName() == "PALETTECOLOR" && !RedPalette.empty() && !GreenPalette.empty() &&
           !BluePalette.empty();
}

// Only the text before the first backslash counts, and strtod ignores leading spaces and trailing
// text. Empty, non-numeric, infinite or NaN input gives the fallback; for example, "abc" gives the
// fallback.
double DicomDecimal(const std::vector<uint8_t>& value, double fallback) {
    std::string text(value.begin(), value.end());
    const size_t cut = text.find('\\');
    if (cut != std::string::npos) text.resize(cut);
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(number)) return fallback;
    return number;
}

// A fresh walker per call starts with depth zero and cleared flags. The caller must keep
// `inflated` alive while the reader reads from it.
TDicomPixelElement ReadDicomDataSet(TDicomElementReader& reader, TIOParamsVals& params,
                                    TDicomContext& context, std::unique_ptr<TStream>& inflated) {
    return TDataSetWalker(reader, params, context).Walk(inflated);
}

} // namespace vellinor
