// The one-pass coefficient path. The source is read in libjpeg's
// buffered-image mode, which keeps coefficients and still allows an output
// pass over chosen rows; jpeg_read_coefficients hands out the same arrays to
// the writer thread. Both libjpeg objects reach the arrays through an access
// routine of ours, so the coefficients live in storage of ours: the whole
// picture where it must be (several scans, a writer of several passes, a band
// that is most of the picture), otherwise a ring of iMCU rows that the reader
// refills as the writer finishes with them. libjpeg's errors longjmp back into
// the routines that set a jump, so those hold plain values only; the writer
// thread has its own error manager and jump.

#include "io/jpeg/JpegBlockStream.h"

#include "image/ColorConversions.h"
#include "image/PixelMemory.h"
#include "image/TIEBitmap.h"
#include "io/jpeg/JpegErrorManager.h"
#include "io/jpeg/JpegStreamDestination.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace vellinor {

namespace {

// The standard DC luminance table's code counts (bits[1 ... 16]).
constexpr uint8_t kStandardDcBits[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// iMCU rows a ring holds beyond the band (the band's context rows and room
// for the reader to run ahead of the writer).
constexpr int kRingSpare = 48;
// Rows one access may ask for (libjpeg asks for up to five iMCU rows of a
// component when it smooths blocks), with room for reads past them.
constexpr JDIMENSION kScratchRows = 12 * MAX_SAMP_FACTOR;

// libjpeg's signature for access_virt_barray.
using TAccessRoutine = JBLOCKARRAY (*)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION,
                                       boolean);

// The coefficients of one component: Slots iMCU rows of v block rows each.
struct TComponentStore {
    TIEMemoryBlock Memory;
    std::vector<JBLOCKROW> SlotRows; // Slots * v row pointers
    std::vector<int> Holds;          // the iMCU row each slot holds, -1 none
    int V = 1;
    size_t BlocksPerRow = 0;
};

} // namespace

struct TJpegBlockStreamState {
    jpeg_decompress_struct Source{};
    jpeg_compress_struct Dest{};
    TJpegErrorManager ReadErrors{};
    TJpegErrorManager WriteErrors{};
    bool SourceMade = false, DestMade = false;
    const char* Refusal = nullptr;
    std::unique_ptr<TJpegStreamDestination> Out;
    jvirt_barray_ptr* Arrays = nullptr;

    TComponentStore Store[MAX_COMPONENTS];
    int Slots = 0;     // 0 until the storage is made
    bool Ring = false; // slots are reused
    JBLOCKROW ReaderRows[MAX_COMPONENTS][kScratchRows] = {};
    JBLOCKROW WriterRows[MAX_COMPONENTS][kScratchRows] = {};
    int Complete = 0;  // iMCU rows the reader has finished
    int TotalRows = 0; // iMCU rows of the picture
    int RowHeight = 8; // pixel rows of an iMCU row
    bool MultiScan = false;
    bool OnePassWriter = false;
    // CMYK or YCCK: libjpeg's CMYK samples of the decoded band, which
    // unchanged pixels keep (their colour came from them, and back from the
    // colour they would not be the same).
    bool Cmyk = false, Ycck = false;
    std::vector<uint8_t> RawBand;
    std::vector<uint8_t> Scratch; // a row decoded only to be passed
    int RawTop = 0, RawRows = 0;
    int RowsDecoded = 0; // pixel rows the output pass gave
    bool Outputting = false, Patched = false, Finished = false;

    // Shared with the writer, under Lock: it may take iMCU rows below
    // min(Ready, Gate); it has finished the rows below WriterAt.
    std::mutex Lock;
    std::condition_variable Changed;
    int Ready = 0;
    int Gate = 0;
    int WriterAt = 0;
    bool Abort = false;
    std::thread Writer;
    bool WriterFailed = false;
    TAccessRoutine LibraryAccess = nullptr;

    int64_t ExifOffset = -1;
    std::vector<uint8_t> ExifSegment; // a copy: libjpeg frees its markers when finished
    int McusReplaced = 0, McusTotal = 0;
    double Cosines[8][8] = {};
    std::FILE* File = nullptr; // the source, when read from a file
    TIEBitmap Dc;              // the DC picture, taken before a row's slot is reused
    int DcDone = 0;            // iMCU rows in it
};

namespace {

using TState = TJpegBlockStreamState;

void SetWriterLimits(TState& s, int ready, int gate) {
    {
        const std::lock_guard guard(s.Lock);
        s.Ready = std::max(s.Ready, ready);
        s.Gate = std::max(s.Gate, gate);
    }
    s.Changed.notify_all();
}

void StopWriter(TState& s) {
    {
        const std::lock_guard guard(s.Lock);
        s.Abort = true;
    }
    s.Changed.notify_all();
    if (s.Writer.joinable()) s.Writer.join();
}

// The storage: the whole picture, or a ring of `ring` iMCU rows where that
// is enough (0: the whole picture). Pages come zeroed and are touched as
// rows arrive.
bool MakeStore(TState& s, int ring) {
    const jpeg_decompress_struct& src = s.Source;
    s.Ring = ring > 0 && ring < s.TotalRows && !s.MultiScan && s.OnePassWriter;
    s.Slots = s.Ring ? ring : s.TotalRows;
    for (int c = 0; c < src.num_components; ++c) {
        const jpeg_component_info& comp = src.comp_info[c];
        TComponentStore& store = s.Store[c];
        store.V = comp.v_samp_factor;
        store.BlocksPerRow = (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor *
                             comp.h_samp_factor;
        const size_t rows = static_cast<size_t>(s.Slots) * static_cast<size_t>(store.V);
        store.Memory =
            TIEMemoryBlock::Allocate(rows * store.BlocksPerRow * sizeof(JBLOCK), iealHybrid);
        if (!store.Memory) return false;
        auto* first = reinterpret_cast<JBLOCKROW>(store.Memory.Data());
        store.SlotRows.resize(rows);
        for (size_t r = 0; r < rows; ++r)
            store.SlotRows[r] = first + r * store.BlocksPerRow;
        store.Holds.assign(static_cast<size_t>(s.Slots), -1);
    }
    return true;
}

// The store for a band of bandRows iMCU rows, unless it is made already.
void EnsureStore(TState& s, int bandRows) {
    if (s.Slots == 0 && !MakeStore(s, bandRows + kRingSpare))
        RaiseJpegError(reinterpret_cast<j_common_ptr>(&s.Source), "no memory for the coefficients");
}

// An MCU's pixel size (a one-component scan's MCU is one block).
void McuSize(const jpeg_decompress_struct& src, int& width, int& height) {
    const bool single = src.num_components == 1;
    width = single ? 8 : 8 * src.max_h_samp_factor;
    height = single ? 8 : 8 * src.max_v_samp_factor;
}

// The block row `blockRow` of component c, which its slot must hold.
JBLOCKROW HeldRow(const TState& s, int c, int blockRow) {
    const TComponentStore& store = s.Store[c];
    const int row = blockRow / store.V, slot = row % s.Slots;
    if (store.Holds[static_cast<size_t>(slot)] != row) return nullptr;
    return store.SlotRows[static_cast<size_t>(slot * store.V + blockRow % store.V)];
}

// The colour of the DC levels of a block position, as the reader colours it.
TRGB DcColour(const TState& s, const double* level) {
    if (!s.Cmyk) return JfifYCbCr2RGB(level[0], level[1] - 128, level[2] - 128);
    TCMYK cmyk{RoundToByte(level[0]), RoundToByte(level[1]), RoundToByte(level[2]),
               RoundToByte(level[3])};
    if (s.Ycck) {
        // The inverted C, M and Y were coded as the R, G and B of YCbCr.
        const TRGB rgb = JfifYCbCr2RGB(level[0], level[1] - 128, level[2] - 128);
        cmyk.c = static_cast<uint8_t>(255 - rgb.r);
        cmyk.m = static_cast<uint8_t>(255 - rgb.g);
        cmyk.y = static_cast<uint8_t>(255 - rgb.b);
    }
    return CMYK2RGB(cmyk);
}

// Rows of the DC picture (the picture at an eighth of its size, from the
// blocks' DC terms) for the iMCU rows [DcDone, end), whose slots hold them.
void DcRowsUpTo(TState& s, int end) {
    const jpeg_decompress_struct& src = s.Source;
    TIEBitmap& picture = s.Dc;
    const int toRow = std::min(picture.Height(), end * src.max_v_samp_factor);
    double level[4] = {0, 128, 128, 0};
    for (int y = s.DcDone * src.max_v_samp_factor; y < toRow; ++y) {
        uint8_t* row = picture.Row(y);
        JBLOCKROW rows[MAX_COMPONENTS] = {};
        for (int c = 0; c < src.num_components; ++c) {
            const jpeg_component_info& comp = src.comp_info[c];
            const int by = std::min<int>(y * comp.v_samp_factor / src.max_v_samp_factor,
                                         static_cast<int>(comp.height_in_blocks) - 1);
            rows[c] = HeldRow(s, c, by);
        }
        for (int x = 0; x < picture.Width(); ++x) {
            for (int c = 0; c < src.num_components; ++c) {
                const jpeg_component_info& comp = src.comp_info[c];
                const size_t bx = std::min<size_t>(
                    static_cast<size_t>(x * comp.h_samp_factor / src.max_h_samp_factor),
                    comp.width_in_blocks - 1);
                if (rows[c] != nullptr)
                    level[c] = rows[c][bx][0] * comp.quant_table->quantval[0] / 8.0 + 128;
            }
            reinterpret_cast<TRGB*>(row)[x] = DcColour(s, level);
        }
    }
    s.DcDone = std::max(s.DcDone, end);
}

// Which of our arrays libjpeg asks for; -1 for another.
int ComponentOf(const TState& s, jvirt_barray_ptr array) {
    for (int c = 0; c < s.Source.num_components; ++c)
        if (s.Arrays != nullptr && s.Arrays[c] == array) return c;
    return -1;
}

// Rows [startRow, startRow + rowCount) of component c as libjpeg wants
// them: one pointer per block row. libjpeg's own memory manager hands out
// its whole list of rows, and its block smoothing reads a row or two past
// the ones asked for; so does this. Holding the whole picture, the store's
// list is that list; a ring's rows go into the asking side's scratch list,
// whose spare entries repeat the last row (a ring is used for one-scan files
// only, which are not smoothed).
JBLOCKARRAY ListRows(TState& s, JBLOCKROW* list, int c, JDIMENSION startRow, JDIMENSION rowCount,
                     j_common_ptr cinfo) {
    for (JDIMENSION i = 0; i < rowCount; ++i) {
        list[i] = HeldRow(s, c, static_cast<int>(startRow + i));
        if (list[i] == nullptr) RaiseJpegError(cinfo, "a coefficient row is no longer held");
    }
    if (!s.Ring) return s.Store[c].SlotRows.data() + startRow;
    for (JDIMENSION i = rowCount; i < kScratchRows; ++i)
        list[i] = list[rowCount - 1];
    return list;
}

// The reader's access: a row first written takes its slot (in a ring, once
// the writer has finished with the row that held it, and zeroed as libjpeg
// expects); rows read must still be held.
JBLOCKARRAY ReaderAccess(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                         JDIMENSION rowCount, boolean writable) {
    TState& s = *static_cast<TState*>(cinfo->client_data);
    const int c = ComponentOf(s, array);
    if (c < 0) return s.LibraryAccess(cinfo, array, startRow, rowCount, writable);
    TComponentStore& store = s.Store[c];
    const size_t end = static_cast<size_t>(startRow) + rowCount;
    if (s.Slots == 0 || rowCount == 0 || rowCount > kScratchRows / 2 ||
        end > static_cast<size_t>(s.TotalRows) * static_cast<size_t>(store.V))
        RaiseJpegError(cinfo, "the coefficients were asked for out of order");
    if (writable) {
        const int row = static_cast<int>(startRow) / store.V;
        const int slot = row % s.Slots;
        int& held = store.Holds[static_cast<size_t>(slot)];
        if (held != row) {
            bool abort = false;
            if (held >= 0) {
                std::unique_lock lock(s.Lock);
                s.Changed.wait(lock,
                               [&] { return s.Abort || held < std::min(s.WriterAt, s.Gate - 2); });
                abort = s.Abort;
            }
            if (abort) RaiseJpegError(cinfo, "the writing side stopped");
            if (held >= 0)
                std::memset(store.SlotRows[static_cast<size_t>(slot * store.V)], 0,
                            static_cast<size_t>(store.V) * store.BlocksPerRow * sizeof(JBLOCK));
            held = row;
        }
    }
    return ListRows(s, s.ReaderRows[c], c, startRow, rowCount, cinfo);
}

// The writer's access: waits until the rows are read (and patched where the
// stamp may change them). Asking for a row, a one-pass writer has finished
// the rows above it: their DC terms are taken and their slots handed back.
JBLOCKARRAY WriterAccess(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                         JDIMENSION rowCount, boolean writable) {
    TState& s = *static_cast<TState*>(cinfo->client_data);
    const int c = ComponentOf(s, array);
    if (c < 0) return s.LibraryAccess(cinfo, array, startRow, rowCount, writable);
    // The store may not be made yet: the sampling comes from the header.
    const int v = s.Source.comp_info[c].v_samp_factor;
    const size_t end = static_cast<size_t>(startRow) + rowCount;
    if (writable || rowCount == 0 || rowCount > kScratchRows / 2 ||
        end > static_cast<size_t>(s.TotalRows) * static_cast<size_t>(v))
        RaiseJpegError(cinfo, "the coefficients were asked for out of order");
    const int needed =
        static_cast<int>((end + static_cast<size_t>(v) - 1) / static_cast<size_t>(v));
    bool abort = false;
    {
        std::unique_lock lock(s.Lock);
        s.Changed.wait(lock, [&] { return s.Abort || std::min(s.Ready, s.Gate) >= needed; });
        abort = s.Abort;
    }
    if (abort) RaiseJpegError(cinfo, "the reading side stopped");
    const int finished = static_cast<int>(startRow) / v;
    if (s.Ring && finished > s.DcDone) {
        DcRowsUpTo(s, finished);
        {
            const std::lock_guard guard(s.Lock);
            s.WriterAt = finished;
        }
        s.Changed.notify_all();
    }
    return ListRows(s, s.WriterRows[c], c, startRow, rowCount, cinfo);
}

// Rows the reader has finished go to the writer.
void PassReadyRows(TState& s) {
    jpeg_decompress_struct& src = s.Source;
    s.Complete = jpeg_input_complete(&src) ? s.TotalRows
                 : s.MultiScan             ? 0
                                           : static_cast<int>(src.input_iMCU_row);
    SetWriterLimits(s, s.Complete, 0);
}

// Reads until `rows` iMCU rows are complete or the file has ended.
void ConsumeUntil(TState& s, int rows) {
    while (s.Complete < rows && !jpeg_input_complete(&s.Source)) {
        if (jpeg_consume_input(&s.Source) == JPEG_SUSPENDED)
            RaiseJpegError(reinterpret_cast<j_common_ptr>(&s.Source), "the source stopped early");
        PassReadyRows(s);
    }
    PassReadyRows(s);
}

bool StandardHuffmanTables(const jpeg_decompress_struct& src) {
    const JHUFF_TBL* dc = src.dc_huff_tbl_ptrs[0];
    return dc != nullptr && std::memcmp(dc->bits, kStandardDcBits, sizeof kStandardDcBits) == 0;
}

bool IsExifSegment(const jpeg_marker_struct& m) {
    return m.marker == JPEG_APP0 + 1 && m.data_length >= 6 &&
           std::memcmp(m.data, "Exif\0\0", 6) == 0;
}

void CopyMarkers(TState& s) {
    for (jpeg_saved_marker_ptr m = s.Source.marker_list; m != nullptr; m = m->next) {
        const bool jfif =
            m->marker == JPEG_APP0 && m->data_length >= 5 && std::memcmp(m->data, "JFIF", 5) == 0;
        const bool adobe = m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
                           std::memcmp(m->data, "Adobe", 5) == 0;
        if ((jfif && s.Dest.write_JFIF_header) || (adobe && s.Dest.write_Adobe_marker)) continue;
        if (IsExifSegment(*m) && s.ExifOffset < 0) {
            // After the marker code and the length.
            s.ExifOffset = static_cast<int64_t>(s.Out->Emitted()) + 4;
            s.ExifSegment.assign(m->data, m->data + m->data_length);
        }
        jpeg_write_marker(&s.Dest, m->marker, m->data, m->data_length);
    }
}

// From memory (data) or from s.File.
bool OpenSource(TState& s, const uint8_t* data, unsigned long size) {
    if (setjmp(s.ReadErrors.Jump) != 0) return false;
    s.Source.err = InitJpegErrorManager(s.ReadErrors, nullptr);
    jpeg_create_decompress(&s.Source);
    s.SourceMade = true;
    s.Source.client_data = &s;
    s.LibraryAccess = s.Source.mem->access_virt_barray;
    s.Source.mem->access_virt_barray = ReaderAccess;
    if (s.File != nullptr)
        jpeg_stdio_src(&s.Source, s.File);
    else
        jpeg_mem_src(&s.Source, data, size);
    jpeg_save_markers(&s.Source, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&s.Source, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&s.Source, TRUE);
    jpeg_decompress_struct& src = s.Source;
    const bool ycc = src.jpeg_color_space == JCS_YCbCr && src.num_components == 3;
    const bool grey = src.jpeg_color_space == JCS_GRAYSCALE && src.num_components == 1;
    s.Cmyk = (src.jpeg_color_space == JCS_CMYK || src.jpeg_color_space == JCS_YCCK) &&
             src.num_components == 4;
    s.Ycck = s.Cmyk && src.jpeg_color_space == JCS_YCCK;
    if (!ycc && !grey && !s.Cmyk) s.Refusal = "its colour space is not YCbCr, grey or CMYK";
    if (src.data_precision != 8) s.Refusal = "its samples are not 8 bits";
    if (s.Refusal != nullptr) return false;
    src.buffered_image = TRUE;
    // The reader turns CMYK into colour itself (CMYK2RGB), from these samples.
    src.out_color_space = s.Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&src);
    s.Arrays = jpeg_read_coefficients(&src);
    s.MultiScan = jpeg_has_multiple_scans(&src) != 0;
    s.TotalRows = static_cast<int>(src.total_iMCU_rows);
    s.RowHeight = src.max_v_samp_factor * DCTSIZE;
    int mcuWidth = 8, mcuHeight = 8;
    McuSize(src, mcuWidth, mcuHeight);
    s.McusTotal = static_cast<int>((src.image_width + mcuWidth - 1) / mcuWidth *
                                   ((src.image_height + mcuHeight - 1) / mcuHeight));
    if (!s.Dc.Setup(static_cast<int>((src.image_width + 7) / 8),
                    static_cast<int>((src.image_height + 7) / 8), ie24RGB))
        RaiseJpegError(reinterpret_cast<j_common_ptr>(&src), "no memory for the small picture");
    return true;
}

bool OpenDestination(TState& s) {
    if (setjmp(s.WriteErrors.Jump) != 0) return false;
    s.Dest.err = InitJpegErrorManager(s.WriteErrors, nullptr);
    jpeg_create_compress(&s.Dest);
    s.DestMade = true;
    s.Dest.client_data = &s;
    jpeg_copy_critical_parameters(&s.Source, &s.Dest);
    // A JFIF header only where the file had one (the segments are copied as they were).
    s.Dest.write_JFIF_header = s.Source.saw_JFIF_marker;
    s.Dest.restart_interval = s.Source.restart_interval;
    s.Dest.arith_code = s.Source.arith_code;
    s.Dest.optimize_coding = StandardHuffmanTables(s.Source) ? FALSE : TRUE;
    if (s.Source.progressive_mode) jpeg_simple_progression(&s.Dest);
    s.OnePassWriter = !s.Dest.optimize_coding && !s.Source.progressive_mode;
    s.Dest.mem->access_virt_barray = WriterAccess;
    s.Out->Attach(&s.Dest);
    jpeg_write_coefficients(&s.Dest, s.Arrays);
    CopyMarkers(s);
    return true;
}

void WriteAll(TState* s) {
    if (setjmp(s->WriteErrors.Jump) != 0) {
        s->WriterFailed = true;
        return;
    }
    jpeg_finish_compress(&s->Dest);
}

// The output pass brought to row `rows`. libjpeg skips the rows of a
// one-scan file from its coefficients; with several scans its skipping
// crashes on some damaged files, so those rows are decoded and dropped.
void SkipRows(TState& s, int rows, size_t rowBytes) {
    jpeg_decompress_struct& src = s.Source;
    if (rows <= 0) return;
    if (!s.MultiScan) {
        if (jpeg_skip_scanlines(&src, static_cast<JDIMENSION>(rows)) !=
            static_cast<JDIMENSION>(rows))
            RaiseJpegError(reinterpret_cast<j_common_ptr>(&src), "rows could not be skipped");
        return;
    }
    s.Scratch.resize(rowBytes);
    JSAMPROW row = s.Scratch.data();
    for (int y = 0; y < rows; ++y)
        if (jpeg_read_scanlines(&src, &row, 1) != 1)
            RaiseJpegError(reinterpret_cast<j_common_ptr>(&src), "rows could not be skipped");
}

// Rows [top, bottom) decoded into pixels (when given) and, for CMYK, their
// samples into RawBand. One output pass; the caller holds the jump.
void DecodeBandRows(TState& s, int top, int bottom, TIEBitmap* pixels) {
    EnsureStore(s, (bottom - top) / s.RowHeight);
    // The writer may go on up to the band while the rows before it are read.
    SetWriterLimits(s, 0, top / s.RowHeight);
    ConsumeUntil(s, std::min(s.TotalRows, bottom / s.RowHeight + 2));
    jpeg_decompress_struct& src = s.Source;
    jpeg_start_output(&src, src.input_scan_number);
    s.Outputting = true;
    // Four bytes a pixel hold a row of CMYK samples or of colour.
    const size_t rawRow = 4 * static_cast<size_t>(src.output_width);
    SkipRows(s, top, rawRow);
    if (s.Cmyk) {
        s.RawBand.resize(rawRow * static_cast<size_t>(bottom - top));
        s.RawTop = top;
        s.RawRows = bottom - top;
    }
    for (int y = top; y < bottom; ++y) {
        JSAMPROW row = s.Cmyk ? s.RawBand.data() + rawRow * static_cast<size_t>(y - top)
                              : pixels->Row(y - top);
        if (jpeg_read_scanlines(&src, &row, 1) != 1)
            RaiseJpegError(reinterpret_cast<j_common_ptr>(&src), "a row could not be decoded");
        ++s.RowsDecoded;
        if (s.Cmyk && pixels != nullptr) {
            auto* out = reinterpret_cast<TRGB*>(pixels->Row(y - top));
            for (JDIMENSION x = 0; x < src.output_width; ++x)
                out[x] =
                    CMYK2RGB(TCMYK{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
        }
    }
    PassReadyRows(s);
}

bool DecodeBand(TState& s, int top, int bottom, TIEBitmap* pixels) {
    if (setjmp(s.ReadErrors.Jump) != 0) return false;
    DecodeBandRows(s, top, bottom, pixels);
    return true;
}

// Component c (0 Y, 1 Cb, 2 Cr) of a colour, as JFIF defines them.
double YccComponent(int c, double red, double green, double blue) {
    switch (c) {
    case 0:
        return 0.299 * red + 0.587 * green + 0.114 * blue;
    case 1:
        return -0.168735892 * red - 0.331264108 * green + 0.5 * blue + 128;
    default:
        return 0.5 * red - 0.418687589 * green - 0.081312411 * blue + 128;
    }
}

// The sample of component c (0 Y, 1 Cb, 2 Cr, or the grey level) at pixel
// (x, y), the coordinates clamped to the picture as libjpeg pads its edges.
double SampleAt(const TIEBitmap& b, int component, int x, int y) {
    x = std::clamp(x, 0, b.Width() - 1);
    y = std::clamp(y, 0, b.Height() - 1);
    const uint8_t* row = b.Row(y);
    if (b.PixelFormat() == ie8g) return row[x];
    return YccComponent(component, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

// The sample of component c of a CMYK or YCCK source at band pixel (x, y):
// from libjpeg's own samples where the stamp left the pixel alone, else from
// the stamped colour (RGB2CMYK undoes CMYK2RGB).
double CmykSampleAt(const TState& s, const TIEBitmap& original, const TIEBitmap& stamped, int c,
                    int x, int y) {
    x = std::clamp(x, 0, stamped.Width() - 1);
    y = std::clamp(y, 0, stamped.Height() - 1);
    const TRGB now = reinterpret_cast<const TRGB*>(stamped.Row(y))[x];
    const TRGB was = reinterpret_cast<const TRGB*>(original.Row(y))[x];
    TCMYK cmyk;
    if (now.r == was.r && now.g == was.g && now.b == was.b) {
        const uint8_t* raw = s.RawBand.data() + 4 * (static_cast<size_t>(y) * stamped.Width() + x);
        cmyk = TCMYK{raw[0], raw[1], raw[2], raw[3]};
    } else {
        cmyk = RGB2CMYK(now);
    }
    if (c == 3) return cmyk.k;
    if (!s.Ycck) return c == 0 ? cmyk.c : c == 1 ? cmyk.m : cmyk.y;
    // YCCK: the inverted C, M and Y as R, G and B, in YCbCr.
    return YccComponent(c, 255 - cmyk.c, 255 - cmyk.m, 255 - cmyk.y);
}

// Pixels of the rectangle (right and bottom outside, clamped) alike in both.
bool SamePixels(const TIEBitmap& a, const TIEBitmap& b, int x0, int y0, int x1, int y1) {
    x1 = std::min(x1, a.Width());
    y1 = std::min(y1, a.Height());
    if (x0 >= x1 || y0 >= y1) return true;
    const size_t bytes = static_cast<size_t>(a.BitsPerPixel() / 8);
    for (int y = y0; y < y1; ++y)
        if (std::memcmp(a.Row(y) + bytes * x0, b.Row(y) + bytes * x0, bytes * (x1 - x0)) != 0)
            return false;
    return true;
}

// One block of component c anew: its samples from the stamped band
// (averaged over the pixels a subsampled sample covers), the forward DCT,
// quantised with the component's table. blockY counts from the band's top.
void EncodeBlock(const TState& s, const TIEBitmap& original, const TIEBitmap& stamped, int c,
                 int blockX, int blockY, JCOEF* out) {
    const jpeg_component_info& comp = s.Source.comp_info[c];
    const int stepX = s.Source.max_h_samp_factor / comp.h_samp_factor;
    const int stepY = s.Source.max_v_samp_factor / comp.v_samp_factor;
    const int component = s.Source.num_components == 1 ? 0 : c;
    double samples[8][8];
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            const int px = (blockX * 8 + u) * stepX, py = (blockY * 8 + v) * stepY;
            double sum = 0;
            for (int dy = 0; dy < stepY; ++dy)
                for (int dx = 0; dx < stepX; ++dx)
                    sum += s.Cmyk ? CmykSampleAt(s, original, stamped, c, px + dx, py + dy)
                                  : SampleAt(stamped, component, px + dx, py + dy);
            samples[v][u] = sum / (stepX * stepY) - 128;
        }
    // The 2-D DCT as two passes of the 1-D one: along the rows, then down.
    double rows[8][8];
    for (int y = 0; y < 8; ++y)
        for (int fu = 0; fu < 8; ++fu) {
            double sum = 0;
            for (int x = 0; x < 8; ++x)
                sum += samples[y][x] * s.Cosines[fu][x];
            rows[y][fu] = sum;
        }
    const UINT16* q = comp.quant_table->quantval;
    for (int fv = 0; fv < 8; ++fv)
        for (int fu = 0; fu < 8; ++fu) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                sum += rows[y][fu] * s.Cosines[fv][y];
            const double cu = fu == 0 ? std::sqrt(0.5) : 1.0, cv = fv == 0 ? std::sqrt(0.5) : 1.0;
            const double coefficient = 0.25 * cu * cv * sum;
            const int k = fv * 8 + fu;
            const double quantised = std::nearbyint(coefficient / std::max<int>(1, q[k]));
            out[k] = static_cast<JCOEF>(std::clamp(quantised, -2047.0, 2047.0));
        }
}

// Every MCU of the band whose pixels the stamp changed gets new blocks.
void PatchChangedMcus(TState& s, const TIEBitmap& original, const TIEBitmap& stamped, int top) {
    jpeg_decompress_struct& src = s.Source;
    const bool single = src.num_components == 1;
    int mcuWidth = 8, mcuHeight = 8;
    McuSize(src, mcuWidth, mcuHeight);
    const int columns = (static_cast<int>(src.image_width) + mcuWidth - 1) / mcuWidth;
    const int rows = (original.Height() + mcuHeight - 1) / mcuHeight;
    const int firstRow = top / mcuHeight;
    for (int my = 0; my < rows; ++my) {
        for (int mx = 0; mx < columns; ++mx) {
            if (SamePixels(original, stamped, mx * mcuWidth, my * mcuHeight, (mx + 1) * mcuWidth,
                           (my + 1) * mcuHeight))
                continue;
            ++s.McusReplaced;
            for (int c = 0; c < src.num_components; ++c) {
                const jpeg_component_info& comp = src.comp_info[c];
                const int h = single ? 1 : comp.h_samp_factor, v = single ? 1 : comp.v_samp_factor;
                for (int by = my * v; by < (my + 1) * v; ++by) {
                    const int blockRow = firstRow * v + by;
                    if (blockRow >= static_cast<int>(comp.height_in_blocks)) break;
                    JBLOCKROW blocks = HeldRow(s, c, blockRow);
                    if (blocks == nullptr)
                        RaiseJpegError(reinterpret_cast<j_common_ptr>(&src),
                                       "a coefficient row of the band is no longer held");
                    for (int bx = mx * h; bx < (mx + 1) * h; ++bx) {
                        if (bx >= static_cast<int>(comp.width_in_blocks)) break;
                        EncodeBlock(s, original, stamped, c, bx, by, blocks[bx]);
                    }
                }
            }
        }
    }
}

bool PatchBand(TState& s, const TIEBitmap& original, const TIEBitmap& stamped, int top) {
    if (setjmp(s.ReadErrors.Jump) != 0) return false;
    const int bottom = top + original.Height();
    if (s.Cmyk && (s.RawTop != top || s.RawRows != original.Height())) {
        if (s.Outputting)
            RaiseJpegError(reinterpret_cast<j_common_ptr>(&s.Source),
                           "the CMYK samples of another band were decoded");
        DecodeBandRows(s, top, bottom, nullptr);
    }
    EnsureStore(s, original.Height() / s.RowHeight);
    SetWriterLimits(s, 0, top / s.RowHeight);
    ConsumeUntil(s, std::min(s.TotalRows, bottom / s.RowHeight + 1));
    PatchChangedMcus(s, original, stamped, top);
    s.Patched = true;
    SetWriterLimits(s, 0, s.TotalRows);
    return true;
}

bool ReadRest(TState& s) {
    if (setjmp(s.ReadErrors.Jump) != 0) return false;
    EnsureStore(s, 0);
    SetWriterLimits(s, 0, s.TotalRows);
    ConsumeUntil(s, s.TotalRows);
    if (s.Complete < s.TotalRows)
        RaiseJpegError(reinterpret_cast<j_common_ptr>(&s.Source), "rows are missing");
    if (s.Outputting) jpeg_finish_output(&s.Source);
    s.Outputting = false;
    SetWriterLimits(s, s.TotalRows, s.TotalRows);
    return true;
}

bool EndSource(TState& s) {
    if (setjmp(s.ReadErrors.Jump) != 0) return false;
    jpeg_finish_decompress(&s.Source);
    return true;
}

} // namespace

TJpegBlockStream::TJpegBlockStream() : fState(std::make_unique<TState>()) {
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            fState->Cosines[u][x] = std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16);
}

TJpegBlockStream::~TJpegBlockStream() {
    TState& s = *fState;
    StopWriter(s);
    if (s.DestMade) jpeg_destroy_compress(&s.Dest);
    if (s.SourceMade) jpeg_destroy_decompress(&s.Source);
    if (s.File != nullptr) std::fclose(s.File);
}

bool TJpegBlockStream::Failed(const char* fallback) {
    TState& s = *fState;
    fReason = s.Refusal != nullptr            ? s.Refusal
              : s.ReadErrors.Message[0] != 0  ? s.ReadErrors.Message
              : s.WriteErrors.Message[0] != 0 ? s.WriteErrors.Message
                                              : fallback;
    StopWriter(s);
    return false;
}

bool TJpegBlockStream::Open(std::span<const uint8_t> source, TStream& output) {
    return Start(source, output);
}

bool TJpegBlockStream::Open(const std::string& path, TStream& output) {
    fState->File = std::fopen(path.c_str(), "rb");
    if (fState->File == nullptr) return Failed("the source cannot be opened");
    return Start({}, output);
}

bool TJpegBlockStream::Start(std::span<const uint8_t> source, TStream& output) {
    TState& s = *fState;
    if (s.SourceMade) return Failed("opened twice");
    s.Out = std::make_unique<TJpegStreamDestination>(output, nullptr);
    if (!OpenSource(s, source.data(), static_cast<unsigned long>(source.size())))
        return Failed("the source cannot be read");
    if (!OpenDestination(s)) return Failed("the new file cannot be started");
    s.Writer = std::thread(WriteAll, &s);
    return true;
}

int TJpegBlockStream::Width() const {
    return static_cast<int>(fState->Source.image_width);
}

int TJpegBlockStream::Height() const {
    return static_cast<int>(fState->Source.image_height);
}

int64_t TJpegBlockStream::ExifOffset() const {
    return fState->ExifOffset;
}

std::span<const uint8_t> TJpegBlockStream::ExifSegment() const {
    return fState->ExifSegment;
}

bool TJpegBlockStream::DecodeRows(int& top, int& bottom, TIEBitmap& pixels) {
    TState& s = *fState;
    if (!s.Writer.joinable() || s.Outputting || s.Patched) return Failed("rows asked out of order");
    top = std::clamp(top, 0, Height()) / s.RowHeight * s.RowHeight;
    bottom = std::min(Height(), (std::clamp(bottom, 0, Height()) + s.RowHeight - 1) / s.RowHeight *
                                    s.RowHeight);
    if (top >= bottom) return Failed("no rows asked");
    if (!pixels.Setup(Width(), bottom - top, ie24RGB)) return Failed("no memory for the rows");
    if (!DecodeBand(s, top, bottom, &pixels)) return Failed("the rows cannot be decoded");
    return true;
}

bool TJpegBlockStream::Patch(const TIEBitmap& original, const TIEBitmap& stamped, int top) {
    TState& s = *fState;
    if (!s.Writer.joinable() || s.Patched) return Failed("patched out of order");
    const bool formatOk = original.PixelFormat() == stamped.PixelFormat() &&
                          (original.PixelFormat() == ie24RGB || original.PixelFormat() == ie8g);
    if (!formatOk) return Failed("the picture's pixel format changed");
    if (original.Width() != Width() || stamped.Width() != Width() ||
        original.Height() != stamped.Height() || top < 0 || top % s.RowHeight != 0 ||
        top + original.Height() > Height() ||
        (top + original.Height() != Height() && original.Height() % s.RowHeight != 0))
        return Failed("the picture's size changed");
    if (!PatchBand(s, original, stamped, top)) return Failed("the blocks cannot be patched");
    return true;
}

bool TJpegBlockStream::Finish() {
    TState& s = *fState;
    if (!s.Writer.joinable()) return Failed("the stream is not open");
    s.Patched = true;
    const bool read = ReadRest(s);
    if (!read) return Failed("the source cannot be read");
    s.Writer.join();
    if (s.WriterFailed) return Failed("the new file cannot be written");
    if (s.Out->Failed()) return Failed("the new file cannot be written");
    DcRowsUpTo(s, s.TotalRows);
    if (!EndSource(s)) return Failed("the source cannot be read");
    s.Finished = true;
    return true;
}

bool TJpegBlockStream::DcPicture(TIEBitmap& picture) const {
    if (!fState->Finished || fState->Dc.IsVoid()) return false;
    picture.CopyFrom(fState->Dc);
    return true;
}

bool TJpegBlockStream::SourceWarned() const {
    return fState->ReadErrors.Warnings > 0;
}

int TJpegBlockStream::RowsDecoded() const {
    return fState->RowsDecoded;
}

int TJpegBlockStream::McusReplaced() const {
    return fState->McusReplaced;
}

int TJpegBlockStream::McusTotal() const {
    return fState->McusTotal;
}

} // namespace vellinor
