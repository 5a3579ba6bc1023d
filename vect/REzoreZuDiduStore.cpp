// Adding and removing objects, and the selection list.

#include "vect/REzoreZuDidu.h"

#include <algorithm>

namespace vellinor {

namespace {

// The lists and the store grow in steps, so adding one by one rarely moves them.
constexpr size_t kGrowthAt = 512;
// Whenever a list's size is a multiple of kGrowthAt, it reserves this much room beyond its size.
// At sizes 0, 512 and 1024 the capacity becomes 522, 1034 and 1546.
constexpr size_t kGrowthRoom = 522;

template <typename T>
void GrowInSteps(std::vector<T>& list) {
    if (list.size() % kGrowthAt == 0) list.reserve(list.size() + kGrowthRoom);
}

} // namespace

// The handle is RecordCount() taken before the push. The record starts from the template, and a
// custom object is bound to that handle.
int REzoreZuDidu::AddShape() {
    GrowInSteps(fZOrder);
    GrowInSteps(fRecords);
    const int hobj = RecordCount();
    TVectShape record = CopyShapeForAdd(fTemplate);
    if (record.Custom) record.Custom->Bind(hobj);
    // Only picture objects, and rich text with a back picture, take the template's picture. With
    // ShareBitmaps the picture gets one more reference under the same index; otherwise a copy is
    // added under a new index.
    const bool takesPicture = fTemplate.Kind == vkPicture ||
                              (fTemplate.Kind == vkRichText && fTemplate.RichBackPicture != 0);
    TIEBitmap* picture = takesPicture ? fPictures.Picture(fTemplate.PictureIndex) : nullptr;
    if (picture != nullptr && ShareBitmaps) {
        fPictures.AddRef(fTemplate.PictureIndex);
        record.PictureIndex = fTemplate.PictureIndex;
    } else if (picture != nullptr) {
        record.PictureIndex = fPictures.Add(*picture);
    }
    fRecords.push_back(std::make_shared<TVectShape>(std::move(record)));
    fZOrder.push_back(hobj);
    UpdateOverImage();
    return hobj;
}

void REzoreZuDidu::ReleaseRecord(TVectShape& record) {
    fPictures.Release(record.PictureIndex);
    // After the release, -1 marks the record as holding no picture.
    record.PictureIndex = -1;
}

// kLastRecordHandle stands for the highest slot. A handle that is not in z-order removes nothing,
// but the change event and the redraw still happen.
void REzoreZuDidu::RemoveShape(int hobj) {
    EndTextEdit();
    ResetInteraction();
    if (hobj == kLastRecordHandle) hobj = RecordCount() - 1;
    const auto at = std::find(fZOrder.begin(), fZOrder.end(), hobj);
    if (at != fZOrder.end()) {
        DeselectShape(hobj);
        // Name, font, text, rich formatting, path, points, shadow, custom
        // object and user data go with the record; its slot becomes a hole.
        ReleaseRecord(*fRecords[static_cast<size_t>(hobj)]);
        // The slot is replaced by an empty record, so every other handle keeps its index. Only
        // when the last slot is removed does fRecords get shorter.
        fRecords[static_cast<size_t>(hobj)] = std::make_shared<TVectShape>();
        fZOrder.erase(std::find(fZOrder.begin(), fZOrder.end(), hobj));
        if (hobj == RecordCount() - 1) fRecords.pop_back();
    }
    FireVectorialChanged();
    UpdateOverImage();
}

void REzoreZuDidu::RemoveAllShapes() {
    EmptyStore();
    FireVectorialChanged();
    UpdateOverImage();
}

void REzoreZuDidu::EmptyStore() {
    EndTextEdit();
    ResetInteraction();
    for (int hobj : fZOrder)
        ReleaseRecord(*fRecords[static_cast<size_t>(hobj)]);
    fZOrder.clear();
    fSelection.clear();
    fRecords.clear();
    // Every picture except the template's is released, because the template still refers to its
    // own.
    fPictures.ReleaseAllBut(fTemplate.PictureIndex);
}

void REzoreZuDidu::FireVectorialChanged() {
    if (OnVectorialChanged) OnVectorialChanged(*this);
}

// --- Selection -----------------------------------------------------------------------

int REzoreZuDidu::SelectedShape(int index) const {
    // An index outside the selection gives 0.
    if (index < 0 || index >= SelectedCount()) return 0;
    return fSelection[static_cast<size_t>(index)];
}

// Nothing stops a handle from being listed twice. DeselectShape then removes only its first entry.
// OnSelectObject fires even when nothing was added.
void REzoreZuDidu::SelectShape(int hobj) {
    if (hobj == kLastRecordHandle) hobj = RecordCount() - 1;
    // Only live objects can be selected (a hole or a stray handle has no object).
    if (IsLiveShape(hobj) && fRecords[static_cast<size_t>(hobj)]->HasFlag(vfSelectable))
        fSelection.push_back(hobj);
    if (OnSelectObject) OnSelectObject(*this);
}

bool REzoreZuDidu::IsShapeSelected(int hobj) const {
    if (hobj == kLastRecordHandle) hobj = RecordCount() - 1;
    return std::find(fSelection.begin(), fSelection.end(), hobj) != fSelection.end();
}

void REzoreZuDidu::DeselectShape(int hobj) {
    if (hobj == kLastRecordHandle) hobj = RecordCount() - 1;
    const auto at = std::find(fSelection.begin(), fSelection.end(), hobj);
    if (at == fSelection.end()) return;
    fSelection.erase(at);
    fSelection.shrink_to_fit();
    if (OnSelectObject) OnSelectObject(*this);
}

// Unlike DeselectShape, this always fires OnSelectObject and redraws, even on an empty selection.
void REzoreZuDidu::DeselectAll() {
    fSelection.clear();
    if (OnSelectObject) OnSelectObject(*this);
    UpdateOverImage();
}

} // namespace vellinor
