#pragma once
// Windows and dialogs lie on the screen: a frame moved the least that puts
// it inside the room the screen leaves (its top-left corner when it is
// larger than the room).

#include <QPoint>
#include <QRect>
#include <algorithm>

namespace vellinor {

inline QPoint KeptWithin(const QRect& frame, const QRect& room) {
    return QPoint(std::clamp(frame.left(), room.left(),
                             std::max(room.left(), room.right() + 1 - frame.width())),
                  std::clamp(frame.top(), room.top(),
                             std::max(room.top(), room.bottom() + 1 - frame.height())));
}

} // namespace vellinor
