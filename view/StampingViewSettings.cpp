/*
 * Sets up a stamping view: chessboard background, wheel scrolling by a fixed amount, and both
 * scroll bars stepping by 15.
 */
#include "view/StampingViewSettings.h"

#include "view/DOrevaDeVeri.h"

namespace vellinor {

void ApplyStampingViewSettings(DOrevaDeVeri& view) {
    view.BackgroundStyle = iebsChessboard;
    view.SetChessboard(6, bsSolid);
    view.MouseWheelParams.WheelAction = 1;
    view.MouseWheelParams.WheelAmountKind = 1;
    view.MouseWheelParams.WheelAmount = 15;
    // Both bars use the same 15 as the wheel amount.
    view.HorizontalScrollBarParams.LineStep = 15;
    view.VerticalScrollBarParams.LineStep = 15;
}

} // namespace vellinor
