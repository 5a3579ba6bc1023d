// JPEG 2000 colour through lcms2; see J2kColorManagement.h.

#include "io/jp2/J2kColorManagement.h"

#include "image/TIEBitmap.h"

#include <algorithm>
#include <cmath>
#include <lcms2.h>

namespace vellinor {

namespace {

// An lcms2 handle that is released with its owner.
template <typename THandle, auto Release>
struct TOwned {
    // Non-copyable, so each handle is released once, by its single owner; a null handle from a
    // failed creation is not released.
    THandle Handle;
    explicit TOwned(THandle handle) : Handle(handle) {}
    ~TOwned() {
        if (Handle != nullptr) Release(Handle);
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;
};
using TProfile = TOwned<cmsHPROFILE, cmsCloseProfile>;
using TTransform = TOwned<cmsHTRANSFORM, cmsDeleteTransform>;

// lcms2 reports a damaged profile through its error handler: a bad file's
// business, told by the false return, not on standard error.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

// One context for the whole process, created on first use; a function-local static is initialised
// once even with concurrent callers.
cmsContext QuietContext() {
    static const cmsContext context = [] {
        cmsContext c = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(c, Quiet);
        return c;
    }();
    return context;
}

} // namespace

bool ApplyJ2kIccProfile(TIEBitmap& bitmap, std::span<const uint8_t> profile) {
    // Only 24-bit bitmaps are converted, and profiles shorter than the 128-byte ICC header are
    // rejected.
    if (bitmap.PixelFormat() != ie24RGB || profile.size() < 128) return false;
    const cmsContext context = QuietContext();
    const TProfile in(cmsOpenProfileFromMemTHR(context, profile.data(),
                                               static_cast<cmsUInt32Number>(profile.size())));
    if (in.Handle == nullptr) return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(in.Handle);
    // Only RGB and grey input profiles are applied; any other colour space returns false with the
    // bitmap unchanged.
    if (space != cmsSigRgbData && space != cmsSigGrayData) return false;
    const bool gray = space == cmsSigGrayData;
    const TProfile out(cmsCreate_sRGBProfileTHR(context));
    // Uses the profile's own rendering intent and converts into sRGB, writing 8-bit BGR back into
    // each row.
    const TTransform transform(
        cmsCreateTransformTHR(context, in.Handle, gray ? TYPE_GRAY_8 : TYPE_BGR_8, out.Handle,
                              TYPE_BGR_8, cmsGetHeaderRenderingIntent(in.Handle), 0));
    if (transform.Handle == nullptr) return false;
    const int width = bitmap.Width();
    std::vector<uint8_t> input(static_cast<size_t>(width) * (gray ? 1 : 3));
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.Row(y);
        // The grey input level is the first byte of each 3-byte pixel; the transform then writes
        // all three bytes of the row.
        if (gray) {
            for (int x = 0; x < width; ++x)
                input[static_cast<size_t>(x)] = row[3 * x];
        } else {
            // The row is copied first because the transform writes its output into that same row.
            std::copy_n(row, input.size(), input.begin());
        }
        cmsDoTransform(transform.Handle, input.data(), row, static_cast<cmsUInt32Number>(width));
    }
    return true;
}

// Each component's integer sample v maps to (v − offset) × range / (2^p − 1), held as fMin + v ×
// fScale. For 8-bit a* with the defaults the offset is 128: v = 128 gives 0, v = 255 gives about
// 84.7.
TJ2kLabToRgb::TJ2kLabToRgb(const TJ2kLabRange& range, const uint32_t (&precision)[3]) {
    const cmsContext context = QuietContext();
    const TProfile lab(cmsCreateLab4ProfileTHR(context, nullptr));
    const TProfile srgb(cmsCreate_sRGBProfileTHR(context));
    // If either profile cannot be created, no transform is made and the ranges are not computed.
    if (lab.Handle == nullptr || srgb.Handle == nullptr) return;
    fTransform = cmsCreateTransformTHR(context, lab.Handle, TYPE_Lab_DBL, srgb.Handle, TYPE_BGR_16,
                                       INTENT_PERCEPTUAL, 0);
    // The defaults: L* 0 to 100, a* over 170 around the middle, b* over 200
    // with the offset 2^(p-2) + 2^(p-3).
    double ranges[3] = {100, 170, 200};
    double offsets[3] = {0, std::ldexp(1.0, static_cast<int>(precision[1]) - 1),
                         std::ldexp(1.0, static_cast<int>(precision[2]) - 2) +
                             std::ldexp(1.0, static_cast<int>(precision[2]) - 3)};
    if (!range.Default) {
        ranges[0] = range.RangeL;
        ranges[1] = range.RangeA;
        ranges[2] = range.RangeB;
        offsets[0] = range.OffsetL;
        offsets[1] = range.OffsetA;
        offsets[2] = range.OffsetB;
    }
    for (int i = 0; i < 3; ++i) {
        const double top = std::ldexp(1.0, static_cast<int>(precision[i])) - 1;
        fMin[i] = -(ranges[i] * offsets[i]) / top;
        fScale[i] = ranges[i] / top;
    }
}

TJ2kLabToRgb::~TJ2kLabToRgb() {
    if (fTransform != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(fTransform));
}

void TJ2kLabToRgb::Convert(const uint32_t* l, const uint32_t* a, const uint32_t* b, int count,
                           uint8_t* bgr) {
    // fLab and fRgb are member buffers reused across calls. The output holds 3 bytes per pixel in
    // BGR order, each the high byte of a 16-bit sample, so 0xFF80 becomes 0xFF.
    const auto n = static_cast<size_t>(count);
    fLab.resize(3 * n);
    fRgb.resize(3 * n);
    for (size_t i = 0; i < n; ++i) {
        fLab[3 * i] = fMin[0] + l[i] * fScale[0];
        fLab[3 * i + 1] = fMin[1] + a[i] * fScale[1];
        fLab[3 * i + 2] = fMin[2] + b[i] * fScale[2];
    }
    cmsDoTransform(static_cast<cmsHTRANSFORM>(fTransform), fLab.data(), fRgb.data(),
                   static_cast<cmsUInt32Number>(count));
    for (size_t i = 0; i < fRgb.size(); ++i)
        bgr[i] = static_cast<uint8_t>(fRgb[i] >> 8);
}

} // namespace vellinor
