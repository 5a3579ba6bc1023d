/*
 * Implements the toolkit-free options dialog state. At construction it copies the edited record
 * into a working copy, reads every page's values from the record and picks the visible and active
 * pages. Edits go through SetValueText and SetValue, which validate, apply the TIFF ties and, with
 * Lock Preview ticked, run Preview again for the active page. Preview writes the active page over
 * a throwaway copy of the working record and renders into the result bitmap, keeping the
 * compressed size per page. Apply writes the active page into the working copy, then copies that
 * format's whole field group and FileFormat into the edited record.
 */
#include "io/previews/PreviewsModel.h"

#include "image/TIEBitmap.h"
#include "io/FormatRegistry.h"
#include "io/previews/PreviewRender.h"

#include <algorithm>
#include <charconv>

namespace vellinor {

namespace {

// The short pages are designed 122 and 360 pixels high at 96 pixels per
// inch and scale with the screen, truncated.
constexpr int kDesignPixelsPerInch = 96;
constexpr int kDesignPageArea = 122;
constexpr int kDesignDialog = 360;

// Digits with an optional sign and surrounding blanks; anything else (an
// empty text, letters, a number out of range) does not convert.
bool ParseNumber(const std::string& text, int& value) {
    // Blanks are trimmed before parsing because from_chars accepts neither them nor a leading '+',
    // which is skipped by hand; the whole trimmed text must be consumed, so "12abc" fails.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end;
}

std::string BytesText(int64_t bytes) {
    return std::to_string(bytes) + " bytes";
}

} // namespace

// At 120 pixels per inch: 120*122/96 = 152 (152.5 truncated) and 120*360/96 = 450.
TPreviewsDialogHeights ShortPagesHeights(int pixelsPerInch) {
    return {pixelsPerInch * kDesignPageArea / kDesignPixelsPerInch,
            pixelsPerInch * kDesignDialog / kDesignPixelsPerInch};
}

TPreviewsModel::TPreviewsModel(const TIEPreviewsSetup& setup, TIEBitmap& result,
                               bool tiffLzwInstalled)
    : fRecord(*setup.Params), fSource(*setup.Source), fResult(result),
      fWorking(std::make_unique<TIOParamsVals>()), fPages(BuildPreviewsPages(tiffLzwInstalled)),
      fLockPreview(setup.LockPreview), fApplyVisible(setup.ShowApplyButton) {
    fWorking->AssignValues(fRecord);
    // fPages, fValues and fCompressedSizes are filled in the same order and indexed by page id;
    // sizes start at -1, which CompressedSizeText shows as "---".
    for (const TPreviewsPageInfo& page : fPages) {
        fValues.push_back(PageValuesFromRecord(page, fRecord));
        fCompressedSizes.push_back(-1);
        if ((setup.Pages & ppgAll) != 0 || (setup.Pages & page.Bit) != 0)
            fVisible.push_back(page.Page);
    }
    // With no visible page fActive keeps its default, and Apply and Preview do nothing.
    if (fVisible.empty()) return;
    fActive = fVisible.front();
    const TIOPreviewsPages current = OptionsPageOf(fRecord.FileFormat);
    // The page matching the record's FileFormat is preferred; otherwise the first visible page
    // stays active.
    for (TPreviewsPage page : fVisible)
        if (Info(page).Bit == current) fActive = page;
}

TPreviewsModel::~TPreviewsModel() = default;

const TPreviewsPageInfo& TPreviewsModel::Info(TPreviewsPage page) const {
    return fPages[static_cast<size_t>(page)];
}

TPreviewsPageValues& TPreviewsModel::ValuesOf(TPreviewsPage page) {
    return fValues[static_cast<size_t>(page)];
}

const TPreviewsPageValues& TPreviewsModel::ValuesOf(TPreviewsPage page) const {
    return fValues[static_cast<size_t>(page)];
}

void TPreviewsModel::SetActivePage(TPreviewsPage page) {
    // Invisible pages and the page already active are ignored, so no preview runs.
    if (page == fActive || std::find(fVisible.begin(), fVisible.end(), page) == fVisible.end())
        return;
    fActive = page;
    if (fLockPreview) Preview();
}

// --- Values ---------------------------------------------------------------------------

int TPreviewsModel::Value(TPreviewsPage page, TPreviewsFieldId field) const {
    return ValuesOf(page)[field];
}

std::string TPreviewsModel::ValueText(TPreviewsPage page, TPreviewsFieldId field) const {
    const TPreviewsField* info = Info(page).Field(field);
    if (info == nullptr) return {};
    const int value = Value(page, field);
    if (info->IsList()) return info->Items[static_cast<size_t>(value)];
    return std::to_string(value);
}

bool TPreviewsModel::SetValue(TPreviewsPage page, TPreviewsFieldId field, int value) {
    const TPreviewsPageInfo& info = Info(page);
    const TPreviewsField* control = info.Field(field);
    if (control == nullptr) return false;
    if (control->IsList()) {
        if (value < 0 || value > control->Max) return false;
    } else {
        // Numbers are clamped, e.g. quality 150 becomes 100; list rows outside 0..Max are refused.
        value = std::clamp(value, control->Min, control->Max);
    }
    // Set before the change check, so even an edit that changes nothing enables Apply.
    fApplyEnabled = true;
    TPreviewsPageValues& values = ValuesOf(page);
    const TPreviewsPageValues before = values;
    values[field] = value;
    ApplyPageTies(info, values, field);
    if (values == before) return false;
    ValuesChanged(page);
    return true;
}

bool TPreviewsModel::SetValueText(TPreviewsPage page, TPreviewsFieldId field,
                                  const std::string& text) {
    const TPreviewsField* control = Info(page).Field(field);
    if (control == nullptr) return false;
    if (control->IsList()) {
        const auto it = std::find(control->Items.begin(), control->Items.end(), text);
        if (it == control->Items.end()) return false;
        return SetValue(page, field, static_cast<int>(it - control->Items.begin()));
    }
    int number = 0;
    // Unreadable text becomes the field's default, e.g. "abc" for quality gives 50, and is then
    // range-checked like a typed number.
    if (!ParseNumber(text, number)) number = control->DefaultNumber;
    if (number < control->Min || number > control->Max) {
        fRefusal = "from " + std::to_string(control->Min) + " to " + std::to_string(control->Max);
        return false;
    }
    fRefusal.clear();
    return SetValue(page, field, number);
}

void TPreviewsModel::ValuesChanged(TPreviewsPage page) {
    // Edits to a page other than the active one are kept without previewing.
    if (fLockPreview && page == fActive) Preview();
}

// --- Buttons --------------------------------------------------------------------------

void TPreviewsModel::SetLockPreview(bool locked) {
    if (locked == fLockPreview) return;
    fLockPreview = locked;
    // Ticking it brings the preview up to date at once.
    if (fLockPreview) Preview();
}

void TPreviewsModel::Apply() {
    if (fVisible.empty()) return;
    const TPreviewsPageInfo& info = Info(fActive);
    // The page is written into the working copy first so that the group copy below carries both
    // the edited values and the format's other fields into the record.
    WritePageValues(info, ValuesOf(fActive), *fWorking);
    CopyPageFormatFields(info, *fWorking, fRecord);
    fRecord.FileFormat = info.FileFormat;
    fApplyEnabled = false;
}

// --- Preview --------------------------------------------------------------------------

void TPreviewsModel::Preview() {
    if (fVisible.empty()) return;
    const TPreviewsPageInfo& info = Info(fActive);
    const TPreviewsPageValues& values = ValuesOf(fActive);
    if (OnBusy) OnBusy(true);
    // A fresh copy leaves the working record untouched, so previewing changes nothing that Apply
    // would write.
    TIOParamsVals params;
    params.AssignValues(*fWorking);
    WritePageValues(info, values, params);
    const TPreviewRequest request{info.EncodeFormat, info.Kind, PreviewColorCount(info, values),
                                  fShownWidth, fShownHeight};
    const TPreviewOutcome outcome = RenderPreview(fSource, params, request, fResult, OnProgress);
    // -1 when encoding failed; kept per page, so switching pages shows each page's last size.
    fCompressedSizes[static_cast<size_t>(fActive)] = outcome.CompressedSize;
    fPreviewFailed = !outcome.Succeeded;
    if (OnBusy) OnBusy(false);
    if (OnPreviewed) OnPreviewed();
}

std::string TPreviewsModel::Caption() const {
    return fPreviewFailed ? kPreviewFailedCaption : kPreviewsCaption;
}

std::string TPreviewsModel::OriginalSizeText() const {
    // Widened before multiplying so that large pictures do not overflow int: 12000 row bytes by
    // 4000 rows gives 48000000 bytes.
    return BytesText(static_cast<int64_t>(fSource.RowBytes()) * fSource.Height());
}

int64_t TPreviewsModel::CompressedSize(TPreviewsPage page) const {
    return fCompressedSizes[static_cast<size_t>(page)];
}

std::string TPreviewsModel::CompressedSizeText(TPreviewsPage page) const {
    const int64_t size = CompressedSize(page);
    return size < 0 ? "---" : BytesText(size);
}

} // namespace vellinor
