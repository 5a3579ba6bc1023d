/*
 * Decides how a PNG save encodes a bitmap before libpng is called. PlanPngOutput first forces
 * one-sample depths other than 1, 8 and 16 to 8, and checks whether the mask has any value below
 * 255. It then branches: 1 bit goes to PlanBilevel, 16-bit grey from an ie16g source is written
 * directly, other one-sample output goes to PlanPalette, and everything else becomes 8-bit RGB or
 * RGBA. Pixel conversions go into a bitmap owned by plan.Copy, with plan.Source pointing at it.
 * The quantizer and the RGBA palette are owned by the plan as well, so the plan must outlive the
 * writing of the rows.
 */
#include "io/png/PngOutputPlan.h"

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/TIOParamsVals.h"
#include "io/TwoColorConversion.h"

#include <algorithm>
#include <png.h>

namespace vellinor {

namespace {

// False unless the mask is an 8-bit plane of exactly the bitmap's size, so a mismatched mask is
// ignored rather than failing the save. Otherwise the result is true as soon as one value below
// 255 turns up, and a fully opaque mask counts as no mask.
bool MaskHasTransparency(const TIEBitmap& bitmap, const TIEMask* mask) {
    if (mask == nullptr || mask->IsEmpty() || mask->BitsPerPixel() != 8 ||
        mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height()) {
        return false;
    }
    for (int y = 0; y < mask->Height(); ++y) {
        const uint8_t* row = mask->ScanLine(y);
        if (!std::all_of(row, row + mask->Width(), [](uint8_t v) { return v == 255; })) {
            return true;
        }
    }
    return false;
}

// Makes plan.Source an ie24RGB (or other) copy of the current source.
bool UseConvertedCopy(TPngOutputPlan& plan, TIEPixelFormat format) {
    // Returns true without a copy when the format already matches. The copy drops its alpha plane
    // before converting, and it is refused when the format did not take or the width changed; on
    // false, plan.Source still points at the previous source.
    if (plan.Source->PixelFormat() == format) return true;
    auto copy = std::make_unique<TIEBitmap>();
    copy->CopyFrom(*plan.Source);
    copy->DropAlphaPlane(false);
    copy->ConvertTo(format);
    if (copy->PixelFormat() != format || copy->Width() != plan.Source->Width()) return false;
    plan.Copy = std::move(copy);
    plan.Source = plan.Copy.get();
    return true;
}

// Brings the 8-bit grey level to the file's scale. At depth 1 a level of 128 or more is white (1).
// At depth 16 it is multiplied by 257, so 255 gives 65535 and 128 gives 32896. At any other depth
// it is used as is.
void SetGrayBackground(TPngOutputPlan& plan, TRGB background) {
    const int gray = GrayLevel(background);
    plan.BackgroundGray = plan.Depth == 1    ? (gray >= 128 ? 1 : 0)
                          : plan.Depth == 16 ? gray * 257
                                             : gray;
}

// BitsPerSample 1: the picture as black and white, or its two colours as a
// 1-bit palette when they are others.
bool PlanBilevel(TIEBitmap& bitmap, TRGB background, TPngOutputPlan& plan) {
    // Starts as 1-bit grey; only two colours that are not black and white switch the plan to a
    // palette.
    plan.ColorType = PNG_COLOR_TYPE_GRAY;
    plan.Depth = 1;
    plan.Rows = TPngRowSource::GrayDirect;
    if (bitmap.PixelFormat() != ie1g) {
        auto copy = std::make_unique<TIEBitmap>();
        TRGB color0{}, color1{};
        // When the two-colour conversion does not succeed, the copy is filled by an ordinary
        // conversion to ie1g instead.
        if (!MakeTwoColorBitmap(bitmap, *copy, color0, color1)) {
            copy->CopyFrom(bitmap);
            copy->DropAlphaPlane(false);
            copy->ConvertTo(ie1g);
        } else if (!IsBlackAndWhite(color0, color1)) {
            // color0 becomes entry 0 and color1 entry 1. The background gets an index only when it
            // equals one of the two exactly; otherwise no bKGD index is set.
            plan.ColorType = PNG_COLOR_TYPE_PALETTE;
            plan.Palette = {color0, color1};
            if (background == color0) plan.BackgroundIndex = 0;
            if (background == color1) plan.BackgroundIndex = 1;
        }
        // Checked after both branches: a failed conversion leaves plan.Source at the caller's
        // bitmap and the plan fails.
        if (copy->PixelFormat() != ie1g) return false;
        plan.Copy = std::move(copy);
        plan.Source = plan.Copy.get();
    }
    // Only grey output needs a grey background; the palette case uses the index set above.
    if (plan.ColorType == PNG_COLOR_TYPE_GRAY) SetGrayBackground(plan, background);
    return true;
}

// One sample per pixel, 8 bits: a palette, or grey when the picture is grey.
bool PlanPalette(TIOParamsVals& params, const TIEMask* mask, TPngOutputPlan& plan) {
    plan.Depth = 8;
    const TRGB background = params.PngBackground;
    const TIEPixelFormat format = plan.Source->PixelFormat();
    if (mask != nullptr) {
        // Entries with their own opacity (tRNS); entry 0, when a pixel is
        // fully transparent, in the background colour.
        if (!UseConvertedCopy(plan, ie24RGB)) return false;
        // BitsPerSample is 8 or 16 here, because 1 went to PlanBilevel and other depths were
        // forced to 8. Both give 256 colours, and the inner min keeps 16 from asking for 65536.
        const int colors = std::min(1 << std::min(params.BitsPerSample, 8), 256);
        plan.RgbaPalette = std::make_unique<TRgbaPalette>(*plan.Source, *mask, colors, background);
        plan.ColorType = PNG_COLOR_TYPE_PALETTE;
        plan.Rows = TPngRowSource::RgbaIndices;
        plan.Mask = mask;
        plan.Palette = plan.RgbaPalette->Colours();
        plan.Alphas = plan.RgbaPalette->Alphas();
        // Entry 0 is the background only when the RGBA palette has a transparent entry.
        if (plan.RgbaPalette->HasTransparentEntry()) plan.BackgroundIndex = 0;
        return true;
    }
    // An ie8p bitmap that does not look grey keeps its own indices, and ie8g is also used as it
    // is. Every other format is converted to ie24RGB for the quantizer.
    const bool ownPalette = format == ie8p && !plan.Source->LooksGray();
    if (format != ie8g && !ownPalette && !UseConvertedCopy(plan, ie24RGB)) return false;
    // The quantizer fills plan.QuantizerColors; its IsGray result decides between grey and palette
    // output.
    plan.Quantizer = std::make_unique<TIEQuantizer>(*plan.Source, plan.QuantizerColors, 256);
    if (plan.Quantizer->IsGray()) {
        plan.ColorType = PNG_COLOR_TYPE_GRAY;
        // An ie8g source gives its rows directly; any other source is mapped through the
        // quantizer's grey ramp.
        plan.Rows = format == ie8g ? TPngRowSource::GrayDirect : TPngRowSource::GrayQuantized;
        SetGrayBackground(plan, background);
        return true;
    }
    plan.ColorType = PNG_COLOR_TYPE_PALETTE;
    plan.Rows = ownPalette ? TPngRowSource::OwnIndices : TPngRowSource::QuantizedIndices;
    plan.Palette.assign(plan.QuantizerColors.begin(), plan.QuantizerColors.end());
    // A negative or out-of-range result from ColorToIndex leaves the background without an index.
    const int index = plan.Quantizer->ColorToIndex(background);
    if (index >= 0 && index < static_cast<int>(plan.Palette.size())) plan.BackgroundIndex = index;
    return true;
}

} // namespace

bool PlanPngOutput(TIEBitmap& bitmap, TIOParamsVals& params, const TIEMask* mask,
                   TPngOutputPlan& plan) {
    plan.Source = &bitmap;
    const bool oneSample = params.SamplesPerPixel == 1;
    // The change is written back to params: one sample at 4 bits is saved, and reported, as 8
    // bits.
    if (oneSample && params.BitsPerSample != 1 && params.BitsPerSample != 8 &&
        params.BitsPerSample != 16) {
        params.BitsPerSample = 8;
    }
    const bool transparent = MaskHasTransparency(bitmap, mask);
    // Bilevel output ignores the mask.
    if (params.BitsPerSample == 1) return PlanBilevel(bitmap, params.PngBackground, plan);
    // A 1-bit bitmap saved at more than 1 bit is first expanded to ie24RGB, so the paths below
    // never see ie1g.
    if (bitmap.PixelFormat() == ie1g && !UseConvertedCopy(plan, ie24RGB)) return false;
    // 16-bit grey is written only from an ie16g source. Any other source asked for 16 bits falls
    // through to PlanPalette, which writes 8 bits.
    if (oneSample && params.BitsPerSample == 16 && plan.Source->PixelFormat() == ie16g) {
        plan.ColorType = PNG_COLOR_TYPE_GRAY;
        plan.Depth = 16;
        plan.Rows = TPngRowSource::GrayDirect;
        SetGrayBackground(plan, params.PngBackground);
        return true;
    }
    // The mask is passed on only when it holds transparency, so an opaque mask takes the plain
    // palette or grey path.
    if (oneSample) return PlanPalette(params, transparent ? mask : nullptr, plan);
    if (!UseConvertedCopy(plan, ie24RGB)) return false;
    // Colour is written at 8 bits a sample, whatever was asked: the setting
    // says so, and the save reports it.
    params.BitsPerSample = 8;
    plan.Depth = 8;
    // Four samples asked for are written, opaque where the picture is.
    const bool withAlpha = transparent || params.SamplesPerPixel == 4;
    plan.ColorType = withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    plan.Rows = withAlpha ? TPngRowSource::RgbAlpha : TPngRowSource::Rgb;
    // plan.Mask stays null for an opaque picture even when alpha is written, because Mask is set
    // only when it is used.
    if (transparent) plan.Mask = mask;
    plan.BackgroundColor = params.PngBackground;
    return true;
}

} // namespace vellinor
