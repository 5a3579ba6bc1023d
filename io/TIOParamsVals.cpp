/*
 * Implements the parameters record: resetting every group to its member defaults, clearing what
 * describes the last image before a load, deep-copying another record, and the setters that mirror
 * the common resolution, frame, orientation and thumbnail values into their per-format and EXIF
 * copies. SetDefaults and AssignValues both walk the base groups one by one, so a new group struct
 * must be added to both. Profiles and the EXIF thumbnail are created on first use by the Get
 * functions, and codec groups in fGroups are copied through their virtual Clone.
 */
#include "io/TIOParamsVals.h"

#include "io/FormatRegistry.h"
#include "io/TIEImageIO.h"

#include <cmath>

namespace vellinor {

// SetDefaults copies these into each record after it calls InitializeImageIO, so a new record gets
// whatever routine is installed by then; a routine left unassigned stays null.
TGifLzwDecompressor DefaultGifLzwDecompressor = nullptr;
TGifLzwCompressor DefaultGifLzwCompressor = nullptr;
TTiffLzwDecompressor DefaultTiffLzwDecompressor = nullptr;
TTiffLzwCompressor DefaultTiffLzwCompressor = nullptr;

TIOParamsVals::TIOParamsVals(TIEImageIO* owner) : fOwner(owner) {
    SetDefaults();
}

TIOParamsVals::~TIOParamsVals() = default;

void TIOParamsVals::SetDefaults() {
    InitializeImageIO(); // the codecs install the default LZW routines
    // Assigning a fresh group writes the header's member initialisers back, for example
    // JpegQuality to 80, and empties that group's strings and vectors. The EXIF group is not in
    // this list because ClearExif resets it along with the thumbnail.
    static_cast<TIOCommonFields&>(*this) = TIOCommonFields{};
    static_cast<TIOJpegFields&>(*this) = TIOJpegFields{};
    static_cast<TIOTiffFields&>(*this) = TIOTiffFields{};
    static_cast<TIOGifFields&>(*this) = TIOGifFields{};
    static_cast<TIOBmpFields&>(*this) = TIOBmpFields{};
    static_cast<TIOPcxFields&>(*this) = TIOPcxFields{};
    static_cast<TIOPngFields&>(*this) = TIOPngFields{};
    static_cast<TIOJ2000Fields&>(*this) = TIOJ2000Fields{};
    static_cast<TIOIconFields&>(*this) = TIOIconFields{};
    static_cast<TIODicomFields&>(*this) = TIODicomFields{};
    static_cast<TIOOtherFields&>(*this) = TIOOtherFields{};
    fGroups.clear();
    ClearExif();
    // Width and Height keep the group default of 0 unless an owner exists and VclFaceSize returns
    // true.
    if (fOwner != nullptr) {
        int width = 0, height = 0;
        if (fOwner->VclFaceSize(width, height)) {
            Width = width;
            Height = height;
        }
    }
    fFrameIndex = 0;
    fFrameCount = 0;
    fOrientation = 1;
    fThumbnailOnly = false;
    fInputIcc.reset();
    fDefaultInputIcc.reset();
    fOutputIcc.reset();
    // Directly: a new record tells the view nothing.
    fResolutionX = DefaultResolution;
    fResolutionY = DefaultResolution;
    // Each record holds its own copy of the global pointers, so a later change to a global reaches
    // an existing record only at its next SetDefaults.
    GifLzwDecompressor = DefaultGifLzwDecompressor;
    GifLzwCompressor = DefaultGifLzwCompressor;
    TiffLzwDecompressor = DefaultTiffLzwDecompressor;
    TiffLzwCompressor = DefaultTiffLzwCompressor;
}

void TIOParamsVals::ClearExif() {
    static_cast<TIOExifFields&>(*this) = TIOExifFields{};
    fExifThumbnail.reset();
}

// Format settings, FileName, Width, Height, the palette and the default input and output profiles
// all survive; only the input profile is dropped.
void TIOParamsVals::ResetInfo() {
    ResolutionUnknown = false;
    IptcInfo.ClearUnchanged();
    ImagingAnnotations.clear();
    Markers.Clear();
    ClearExif();
    GifComments.clear();
    DicomTags.clear();
    PngTextKeys.clear();
    PngTextValues.clear();
    PxmComments.clear();
    TiffDocumentName.clear();
    TiffImageDescription.clear();
    TiffPageName.clear();
    TgaName.clear();
    TgaDescription.clear();
    XmpPacket.clear();
    fInputIcc.reset();
}

namespace {

// A null pointer stays null; otherwise a new object is copy-constructed, so two records never
// share one profile.
template <typename T>
std::unique_ptr<T> Duplicate(const std::unique_ptr<T>& p) {
    return p ? std::make_unique<T>(*p) : nullptr;
}

} // namespace

void TIOParamsVals::AssignValues(const TIOParamsVals& source) {
    // Without this guard, fGroups.clear() and fExifThumbnail.reset() would destroy the source's
    // data before it could be copied.
    if (&source == this) return;
    // Each base is assigned from the matching slice of source, so fOwner, which belongs to no
    // group, is left unchanged.
    static_cast<TIOCommonFields&>(*this) = source;
    static_cast<TIOExifFields&>(*this) = source;
    static_cast<TIOJpegFields&>(*this) = source;
    static_cast<TIOTiffFields&>(*this) = source;
    static_cast<TIOGifFields&>(*this) = source;
    static_cast<TIOBmpFields&>(*this) = source;
    static_cast<TIOPcxFields&>(*this) = source;
    static_cast<TIOPngFields&>(*this) = source;
    static_cast<TIOJ2000Fields&>(*this) = source;
    static_cast<TIOIconFields&>(*this) = source;
    static_cast<TIODicomFields&>(*this) = source;
    static_cast<TIOOtherFields&>(*this) = source;
    fGroups.clear();
    for (const auto& [type, slot] : source.fGroups)
        fGroups.emplace(type, slot->Clone());
    fResolutionX = source.fResolutionX;
    fResolutionY = source.fResolutionY;
    fFrameIndex = source.fFrameIndex;
    fFrameCount = source.fFrameCount;
    fOrientation = source.fOrientation;
    fThumbnailOnly = source.fThumbnailOnly;
    fInputIcc = Duplicate(source.fInputIcc);
    fDefaultInputIcc = Duplicate(source.fDefaultInputIcc);
    fOutputIcc = Duplicate(source.fOutputIcc);
    // The reset comes first, so a source with no thumbnail leaves this record with none.
    fExifThumbnail.reset();
    if (source.fExifThumbnail) {
        fExifThumbnail = std::make_unique<TIEBitmap>();
        fExifThumbnail->CopyFrom(*source.fExifThumbnail);
    }
}

void TIOParamsVals::SetResolutionX(int32_t dpi) {
    fResolutionX = dpi;
    ExifResolutionX = dpi;
    ResolutionUnknown = false;
    UpdateViewResolution();
}

void TIOParamsVals::SetResolutionY(int32_t dpi) {
    fResolutionY = dpi;
    ExifResolutionY = dpi;
    ResolutionUnknown = false;
    UpdateViewResolution();
}

// The int copy is truncated toward zero while the EXIF copy keeps the fraction: 299.7 gives 299
// and 299.7. NaN or infinity gives 0.
void TIOParamsVals::SetResolutionX(double dpi) {
    fResolutionX = std::isfinite(dpi) ? static_cast<int32_t>(std::trunc(dpi)) : 0;
    ExifResolutionX = dpi;
    ResolutionUnknown = false;
    UpdateViewResolution();
}

void TIOParamsVals::SetResolutionY(double dpi) {
    fResolutionY = std::isfinite(dpi) ? static_cast<int32_t>(std::trunc(dpi)) : 0;
    ExifResolutionY = dpi;
    ResolutionUnknown = false;
    UpdateViewResolution();
}

// Does nothing for a record built without an owner.
void TIOParamsVals::UpdateViewResolution() {
    if (fOwner != nullptr) fOwner->UpdateViewResolution(fResolutionX, fResolutionY);
}

void TIOParamsVals::SetFrameIndex(int32_t index) {
    fFrameIndex = index;
    TiffFrameIndex = index;
    GifFrameIndex = index;
    IcoFrameIndex = index;
    CurFrameIndex = index;
}

// Only the TIFF and media counts are mirrored; no GIF or icon count is written.
void TIOParamsVals::SetFrameCount(int32_t count) {
    fFrameCount = count;
    TiffFrameCount = count;
    MediaFrameCount = count;
}

void TIOParamsVals::SetOrientation(int32_t orientation) {
    fOrientation = orientation;
    ExifOrientation = orientation;
}

void TIOParamsVals::SetThumbnailOnly(bool value) {
    fThumbnailOnly = value;
    JpegThumbnailOnly = value;
}

// The reference stays valid until FreeInputIcc, ResetInfo, SetDefaults or AssignValues replaces
// the pointer.
TIEICC& TIOParamsVals::GetInputIcc() {
    if (!fInputIcc) fInputIcc = std::make_unique<TIEICC>();
    return *fInputIcc;
}

TIEICC& TIOParamsVals::GetDefaultInputIcc() {
    if (!fDefaultInputIcc) fDefaultInputIcc = std::make_unique<TIEICC>();
    return *fDefaultInputIcc;
}

TIEICC& TIOParamsVals::GetOutputIcc() {
    if (!fOutputIcc) {
        fOutputIcc = std::make_unique<TIEICC>();
        // IsSRGB is set only at creation; an existing output profile is returned as it is.
        fOutputIcc->IsSRGB = true;
    }
    return *fOutputIcc;
}

TIEBitmap& TIOParamsVals::GetExifThumbnail() {
    // Calling this makes ExifThumbnail() non-null even when no thumbnail was read.
    if (!fExifThumbnail) fExifThumbnail = std::make_unique<TIEBitmap>();
    return *fExifThumbnail;
}

} // namespace vellinor
