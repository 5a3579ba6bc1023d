// Stamping upright and saving as stored.

#include "view/UprightPicture.h"

#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "io/ImageCodec.h"
#include "io/TIEImageIO.h"

#include <filesystem>

namespace vellinor {

namespace {

bool Turns(int orientation) {
    return orientation >= 2 && orientation <= 8;
}

} // namespace

TTurnedAsStored::TTurnedAsStored(TIEBitmap& bitmap, int storedOrientation)
    : fBitmap(bitmap), fOrientation(storedOrientation) {
    if (Turns(fOrientation)) ApplyOrientation(fBitmap, InverseOrientation(fOrientation));
}

TTurnedAsStored::~TTurnedAsStored() {
    if (Turns(fOrientation)) ApplyOrientation(fBitmap, fOrientation);
}

int TurnUpright(TIEImageIO& io) {
    TIOParamsVals& params = io.Params();
    const int orientation = params.ExifOrientation;
    TIEBitmap* bitmap = io.IEBitmap();
    // A reader that turned the picture itself was asked to.
    if (!Turns(orientation) || bitmap == nullptr || bitmap->IsVoid() || params.JpegAutoOrient ||
        params.TiffAutoOrient)
        return 1;
    ApplyOrientation(*bitmap, orientation);
    return orientation;
}

int InverseOrientation(int orientation) {
    if (orientation == 6) return 8;
    if (orientation == 8) return 6;
    return orientation;
}

TIOFormatId SavedFormatOf(const std::string& fileName) {
    return TIEImageIO::SaveFormatOfExtension(std::filesystem::path(fileName).extension().string());
}

bool KeepsOrientationTag(const std::string& fileName) {
    const TIECodec* codec = FindCodec(SavedFormatOf(fileName));
    return codec != nullptr && codec->KeepsOrientationTag;
}

void SaveAsStored(TIEImageIO& io, const std::string& fileName, int storedOrientation) {
    TIOParamsVals& params = io.Params();
    TIEBitmap* bitmap = io.IEBitmap();
    if (!Turns(storedOrientation) || bitmap == nullptr) {
        io.SaveFile(fileName);
        return;
    }
    if (!KeepsOrientationTag(fileName)) {
        // No tag to tell a viewer: the pixels go upright.
        params.SetOrientation(1);
        io.SaveFile(fileName);
        params.SetOrientation(storedOrientation);
        return;
    }
    params.SetOrientation(storedOrientation);
    // A JPEG keeps the tag in its EXIF block, written only for EXIF it has.
    const bool hadExif = params.HasExif;
    params.HasExif = true;
    {
        const TTurnedAsStored stored(*bitmap, storedOrientation);
        io.SaveFile(fileName);
    }
    params.HasExif = hadExif;
}

} // namespace vellinor
