#pragma once
// How the stamping window sets up its view: chessboard background, the wheel
// scrolling by 15 % and scroll bars stepping 15 pixels.

namespace vellinor {

class DOrevaDeVeri;

void ApplyStampingViewSettings(DOrevaDeVeri& view);

} // namespace vellinor
