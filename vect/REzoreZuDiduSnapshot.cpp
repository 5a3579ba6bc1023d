// Copying the object layer out and putting it back (undo of object changes).

#include "vect/REzoreZuDidu.h"

#include <algorithm>

namespace vellinor {

namespace {

// The record with everything an added object would get, and its user data.
TVectShape WholeCopyOf(const TVectShape& record) {
    // CopyShapeForAdd gives the record as an added object would get it. The three user data fields
    // are then set from the source record, so a snapshot keeps them as well.
    TVectShape copy = CopyShapeForAdd(record);
    copy.UserData = record.UserData;
    copy.UserDataLength = record.UserDataLength;
    copy.OwnedUserData = record.OwnedUserData;
    return copy;
}

} // namespace

// Each object is saved with its handle, in z-order, so a restore puts it back into the same slot
// and the same stacking. A picture is copied into a new bitmap, so later changes to the store's
// pictures do not reach the snapshot.
TShapeLayerSnapshot REzoreZuDidu::SnapshotShapes() {
    TShapeLayerSnapshot snapshot;
    snapshot.Shapes.reserve(fZOrder.size());
    for (int hobj : fZOrder) {
        TVectShape& record = *fRecords[static_cast<size_t>(hobj)];
        TShapeLayerSnapshot::TSavedShape saved;
        saved.Handle = hobj;
        saved.Record = WholeCopyOf(record);
        if (TIEBitmap* picture = fPictures.Picture(record.PictureIndex)) {
            auto copy = std::make_shared<TIEBitmap>();
            copy->CopyFrom(*picture);
            saved.Picture = std::move(copy);
        }
        snapshot.Shapes.push_back(std::move(saved));
    }
    snapshot.Selection = fSelection;
    return snapshot;
}

// Every slot up to the highest saved handle first gets an empty record. For example, with handles
// 0 and 3 saved, fRecords has four slots and slots 1 and 2 stay empty.
void REzoreZuDidu::RestoreShapes(const TShapeLayerSnapshot& snapshot) {
    EmptyStore();

    int highest = -1;
    for (const auto& saved : snapshot.Shapes)
        highest = std::max(highest, saved.Handle);
    fRecords.resize(static_cast<size_t>(highest + 1));
    for (auto& slot : fRecords)
        slot = std::make_shared<TVectShape>(); // holes stay holes
    for (const auto& saved : snapshot.Shapes) {
        TVectShape record = WholeCopyOf(saved.Record);
        // A custom object is bound to its saved handle, not to a new one.
        if (record.Custom) record.Custom->Bind(saved.Handle);
        if (saved.Picture) {
            auto picture = std::make_unique<TIEBitmap>();
            picture->CopyFrom(*saved.Picture);
            // Adopt gives the picture a new index, which replaces the saved PictureIndex.
            record.PictureIndex = fPictures.Adopt(std::move(picture));
        }
        fRecords[static_cast<size_t>(saved.Handle)] =
            std::make_shared<TVectShape>(std::move(record));
        fZOrder.push_back(saved.Handle);
    }
    // Only saved handles that are live after the restore are selected again.
    for (int hobj : snapshot.Selection)
        if (IsLiveShape(hobj)) fSelection.push_back(hobj);
    FireVectorialChanged();
    UpdateOverImage();
}

} // namespace vellinor
