// The options dialog's TIFF page: every state its lists can reach previews
// without failing, the compressed size shown is the size of the file the
// save then writes, and the result shows the chosen colours.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/previews/PreviewsModel.h"
#include "tests/support/Codecs.h"

#include <gtest/gtest.h>

namespace vellinor {
namespace {

using P = TPreviewsPage;

// Each colour count gets a fresh model for every compression the page lists. The test previews it,
// applies it, and saves the same source with the applied record. The size the model shows must
// equal the byte count of that save, and the saved file must load back.
TEST(TiffPreview, SizeShownIsTheSizeSavedForEveryListState) {
    InitializeImageIO();
    TIEBitmap source(64, 40, ie24RGB);
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x)
            source.SetRGB(x, y,
                          TRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6),
                               static_cast<uint8_t>((x ^ y) * 3)});

    const std::vector<std::string> colours = {"2", "16", "256", "16777216"};
    for (const std::string& colour : colours) {
        SCOPED_TRACE(::testing::PrintToString(colour));
        // This throw-away model only supplies the compression list. Its probe record is never
        // saved, so the models under test start from untouched parameters.
        TIOParamsVals probe;
        TIEBitmap unused;
        TIEPreviewsSetup setup;
        setup.Params = &probe;
        setup.Source = &source;
        setup.Pages = ppgTiff;
        TPreviewsModel lists(setup, unused);
        const std::vector<std::string> compressions =
            lists.Info(P::Tiff).Field(pfCompression)->Items;
        for (const std::string& compression : compressions) {
            SCOPED_TRACE(::testing::PrintToString(compression));
            TIOParamsVals record;
            TIEBitmap result;
            // The setup is reused, but Params now points at a new record, so Apply fills the
            // record that WriterOutput then saves.
            setup.Params = &record;
            TPreviewsModel model(setup, result);
            model.SetValueText(P::Tiff, pfColors, colour);
            model.SetValueText(P::Tiff, pfCompression, compression);
            // The trace records what was asked and also what the model holds after both sets, so a
            // failure shows any value the model did not keep.
            const std::string state = colour + " colours, " + compression + " as " +
                                      model.ValueText(P::Tiff, pfCompression) + "/" +
                                      model.ValueText(P::Tiff, pfColors);
            model.Preview();
            ASSERT_EQ(model.Caption(), kPreviewsCaption) << state;
            ASSERT_FALSE(result.IsVoid()) << state;
            // The expected format follows the colours the model holds after the sets, not the
            // colour that was requested.
            const bool bilevel = model.ValueText(P::Tiff, pfColors) == "2";
            const bool trueColour = model.ValueText(P::Tiff, pfColors) == "16777216";
            EXPECT_EQ(result.PixelFormat(), bilevel ? ie1g : trueColour ? ie24RGB : ie8p) << state;
            EXPECT_EQ(result.Width(), source.Width()) << state;

            // Apply must come before WriterOutput: the writer reads the compression and colours
            // only from the record Apply fills.
            model.Apply();
            const std::vector<uint8_t> saved = testing::WriterOutput(source, record, iofTIFF);
            EXPECT_EQ(model.CompressedSize(P::Tiff), static_cast<int64_t>(saved.size())) << state;
            EXPECT_EQ(model.CompressedSizeText(P::Tiff), std::to_string(saved.size()) + " bytes")
                << state;
            // What was saved reads back at the size of the source.
            TIEImageIO reloaded;
            reloaded.LoadBuffer(saved, iofTIFF);
            EXPECT_FALSE(reloaded.AbortFlag) << state;
            EXPECT_EQ(reloaded.IEBitmap()->Height(), source.Height()) << state;
        }
    }
}

} // namespace
} // namespace vellinor
