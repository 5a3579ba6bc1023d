// The vector object layer under objects made from untrusted data (the text
// and settings a caller hands over): any kind, corners, pen, opacity, shadow,
// font record and text must draw on screen and merge into every kind of
// picture without faults.

#include "fuzz/FuzzReader.h"
#include "fuzz/VectFuzzing.h"
#include "image/TIEBitmap.h"
#include "vect/REzoreZuDidu.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace vellinor;
using vellinor::fuzzing::AddObject;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzReader in(data, size);
    REzoreZuDidu view;
    TIEBitmap& picture = view.CurrentBitmap();
    const int width = 1 + in.Byte() % 96, height = 1 + in.Byte() % 96;
    static const TIEPixelFormat kFormats[] = {ie24RGB, ie24RGB, ie8p, ie1g, ie8g};
    const TIEPixelFormat format = kFormats[in.Byte() % 5];
    if (in.Byte() % 2 != 0) {
        picture.Discard();
        picture.Relocate(ieMemory);
    }
    picture.Setup(width, height, ie24RGB);
    picture.FillAll(in.Byte());
    picture.ConvertTo(format);
    const int objects = 1 + in.Byte() % 4;
    for (int i = 0; i < objects && !in.Empty(); ++i)
        AddObject(view, in);
    view.SetSupersampleShapes(in.Byte() % 2);
    view.SetClientSize(1 + in.Byte() % 128, 1 + in.Byte() % 128);
    view.SetZoom(1 + in.Byte() * 12);
    view.SetViewXY(in.Int(), in.Int());
    view.Update();
    view.MergeShapes(in.Byte() % 2 != 0);
    view.RemoveShape(in.Int() % 8);
    view.MergeShapes(true);
    return 0;
}
