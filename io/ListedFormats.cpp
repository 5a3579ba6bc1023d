// Formats of the identifier table that are listed in the registry but have no
// reader or writer here (the program reaches none of them): their rows, the
// names SaveFile knows them by, and their settings. Loading or saving one
// fails without touching a file.

#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"

namespace vellinor {

namespace {

TIECodec Listed(TIOFormatId id, const char* description, const char* extensions,
                std::vector<std::string> saveExtensions, std::vector<TIOParamField> fields) {
    TIECodec codec;
    codec.FormatId = id;
    codec.Description = description;
    codec.Extensions = extensions;
    codec.SaveExtensions = std::move(saveExtensions);
    codec.ParamFields = std::move(fields);
    return codec;
}

} // namespace

void RegisterListedFormats() {
    TIECodec tga = Listed(iofTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX",
                          {".tga", ".targa", ".vda", ".icb", ".vst", ".win"},
                          {VL_BOOL(TgaCompressed), VL_TEXT(TgaName), VL_TEXT(TgaDescription),
                           VL_TEXT(TgaAuthor), VL_COLOR(TgaBackground)});
    tga.OptionsPage = ppgTga;
    RegisterCodec(std::move(tga));
    RegisterCodec(Listed(iofPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM",
                         {".pxm", ".pbm", ".pgm", ".ppm"}, {VL_STRINGS(PxmComments)}));
    RegisterCodec(Listed(iofWBMP, "Wireless Bitmap", "WBMP", {".wbmp"}, {}));
    RegisterCodec(Listed(
        iofPS, "PostScript Level 2", "PS;EPS", {".ps", ".eps"},
        {VL_INT(PsPaperWidth), VL_INT(PsPaperHeight), VL_TEXT(PsTitle), VL_INT(PsCompression)}));
    RegisterCodec(Listed(iofPDF, "Adobe PDF", "PDF", {".pdf"},
                         {VL_INT(PdfPaperWidth), VL_INT(PdfPaperHeight), VL_TEXT(PdfTitle),
                          VL_TEXT(PdfAuthor), VL_INT(PdfCompression)}));
    RegisterCodec(Listed(iofRAW, "Camera RAW",
                         "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", {},
                         {VL_BOOL(RawHalfSize), VL_REAL(RawGamma), VL_REAL(RawBright),
                          VL_BOOL(RawAutoAdjustColors), VL_BOOL(RawCameraWhiteBalance)}));
    RegisterCodec(Listed(iofPSD, "Photoshop PSD", "PSD", {".psd"}, {VL_BOOL(PsdLoadLayers)}));
    RegisterCodec(Listed(iofIEV, "Vectorial objects", "IEV", {}, {}));
    RegisterCodec(Listed(iofLYR, "Layers", "LYR", {}, {}));
    RegisterCodec(Listed(iofALL, "Layers and objects", "ALL", {}, {}));
}

} // namespace vellinor
