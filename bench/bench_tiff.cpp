// TIFF speed on a 6000 x 4000 colour photograph and a 6000 x 4000 bilevel
// page, beside libtiff's tiffcp on the same files in the same run:
// - LZW with the horizontal predictor, writing: SaveFile against
//   `tiffcp -c lzw:2` of the uncompressed file;
// - LZW reading: LoadFile against `tiffcp -c none` of the same LZW file
//   (the one tiffcp wrote, and ours);
// - G4 encoding and decoding of the page, in megabytes of decoded bytes per
//   second.
// - a picture of seven 1-bit samples a pixel, chunky and in planes (such
//   files once took seconds; target: under a second).
// Prints the ratios at the end (targets: at most 1.2 x libtiff's time; G4 at
// least 50 MB/s).

#include "bench/BenchPictures.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/tiff/TiffCodec.h"
#include "platform/Stream.h"
#include "platform/SystemInfo.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

using namespace vellinor;

namespace {

// The photograph is 72,000,000 bytes of RGB and the 1-bit page 3,000,000 bytes; these decoded
// sizes are what every rate in this file is counted in.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::string TempName(const char* leaf) {
    return TemporaryFolder() + "vellinor_bench_tiff_" + std::to_string(::getpid()) + "_" + leaf;
}

// A shell exits with 127 when the command is not found, so the test succeeds whenever tiffcp could
// be started, even if tiffcp then fails for lack of arguments.
bool HaveTiffcp() {
    return std::system("tiffcp >/dev/null 2>&1; test $? -ne 127") == 0;
}

// All output is discarded; success means the command exited with status 0.
bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A bilevel page: the corpus's scanned page tiled, or bars of "text" lines.
std::unique_ptr<TIEBitmap> MakePage() {
    auto page = std::make_unique<TIEBitmap>(kWidth, kHeight, ie1g);
    TIEImageIO io;
    const std::string scan = bench::CorpusFolder() + "/tiff/pport_g4.tif";
    // When the scan is missing, fails to load or is not 1-bit, source stays null and synthetic
    // lines are drawn instead.
    if (::access(scan.c_str(), R_OK) == 0) io.LoadFile(scan);
    TIEBitmap* source =
        io.AbortFlag || io.IEBitmap()->PixelFormat() != ie1g ? nullptr : io.IEBitmap();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool white = true;
            if (source != nullptr) {
                // The scan is tiled by wrapping both coordinates, so a scan smaller than 6000 x
                // 4000 repeats across the page.
                white = source->GetBit(x % source->Width(), y % source->Height());
            } else {
                // Each 60-row band holds a line of dark marks in rows 21 to 44, within the first
                // 640 of every 700 columns; there a pixel is dark when (x * 7 + y / 60 * 13) % 23
                // exceeds 6, e.g. x = 1, y = 30 gives 7, so dark.
                const int line = y % 60, column = x % 700;
                white = !(line > 20 && line < 45 && column < 640 && (x * 7 + y / 60 * 13) % 23 > 6);
            }
            page->SetBit(x, y, white);
        }
    }
    return page;
}

// Members initialise in declaration order, so Photo and Page exist before the constructor body
// writes files from Photo and encodes Page; Tiffcp is probed once for all benchmarks.
struct TFixture {
    bench::TBenchPicture Photo =
        bench::MakePicture(kWidth, kHeight, bench::TPictureKind::ScaledPhoto);
    std::unique_ptr<TIEBitmap> Page = MakePage();
    std::string Raw = TempName("raw.tif");
    std::string Ours = TempName("ours_lzw.tif");
    std::string Theirs = TempName("tiffcp_lzw.tif");
    std::string Out = TempName("out.tif");
    std::vector<uint8_t> PageG4;
    bool Tiffcp = HaveTiffcp();

    TFixture() {
        TIEImageIO io;
        io.IEBitmap()->CopyFrom(*Photo.bitmap);
        // Raw is written uncompressed for tiffcp to compress, Ours with LZW (5) from the same io,
        // so both files hold the same pixels.
        io.Params().TiffCompression = 0;
        io.SaveFile(Raw);
        io.Params().TiffCompression = 5;
        io.SaveFile(Ours);
        // Without tiffcp, Theirs is never written, so BM_OursLzwRead/0 fails to load and is
        // skipped with an error.
        if (Tiffcp) Run("tiffcp -c lzw:2 " + Raw + " " + Theirs);
        // Encoded once here so BM_G4Decode has input and BM_G4Encode can report the compressed
        // size without keeping its loop's result.
        PageG4 = EncodePage();
    }
    ~TFixture() {
        for (const std::string* name : {&Raw, &Ours, &Theirs, &Out})
            std::remove(name->c_str());
    }
    // Writes Page as a 1-bit, one-sample TIFF with compression 4 (G4) into memory and returns its
    // bytes; the progress record points at a local abort flag that starts false.
    std::vector<uint8_t> EncodePage() {
        TIOParamsVals params;
        params.TiffCompression = 4;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        TMemoryStream out;
        out.Reserve(4 << 20);
        bool abort = false;
        TIOProgressRec progress;
        progress.AbortFlagRef = &abort;
        WriteTiffStream(out, false, Page.get(), progress, params);
        return out.Data();
    }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

// 6000 * 4000 * 3 = 72,000,000; widened to 64 bits first, since it is later multiplied by the
// iteration count.
int64_t PhotoBytes() {
    return int64_t{kWidth} * kHeight * 3;
}

void BM_OursLzwWrite(benchmark::State& state) {
    TFixture& f = Fixture();
    TIEImageIO io;
    io.IEBitmap()->CopyFrom(*f.Photo.bitmap);
    io.Params().TiffCompression = 5;
    // The same Out file each iteration; each SaveFile overwrites it.
    for (auto _ : state) {
        io.SaveFile(f.Out);
        if (io.AbortFlag) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * PhotoBytes());
    state.SetLabel(f.Photo.description);
}
BENCHMARK(BM_OursLzwWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffcpLzwWrite(benchmark::State& state) {
    TFixture& f = Fixture();
    // SkipWithError before the loop makes the loop run no iterations, so a missing tiffcp leaves
    // no timing for this run.
    if (!f.Tiffcp) state.SkipWithError("tiffcp not installed");
    // Each iteration includes starting a shell and tiffcp, since the comparison is made against
    // the command as a whole.
    for (auto _ : state)
        if (!Run("tiffcp -c lzw:2 " + f.Raw + " " + f.Out)) state.SkipWithError("tiffcp failed");
    state.SetBytesProcessed(state.iterations() * PhotoBytes());
}
BENCHMARK(BM_TiffcpLzwWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// 0: the file tiffcp wrote; 1: ours.
void BM_OursLzwRead(benchmark::State& state) {
    TFixture& f = Fixture();
    // Arg 0 reads tiffcp's LZW file, 1 ours; BM_TiffcpLzwRead uses the same mapping, so the /0 and
    // /1 runs pair up in PrintRatios.
    const std::string& file = state.range(0) == 0 ? f.Theirs : f.Ours;
    for (auto _ : state) {
        TIEImageIO io;
        io.LoadFile(file);
        if (io.AbortFlag) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(io.IEBitmap()->Row(0));
    }
    state.SetBytesProcessed(state.iterations() * PhotoBytes());
}
BENCHMARK(BM_OursLzwRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffcpLzwRead(benchmark::State& state) {
    TFixture& f = Fixture();
    if (!f.Tiffcp) state.SkipWithError("tiffcp not installed");
    const std::string& file = state.range(0) == 0 ? f.Theirs : f.Ours;
    // tiffcp decompresses into an uncompressed copy, its counterpart of a load.
    for (auto _ : state)
        if (!Run("tiffcp -c none " + file + " " + f.Out)) state.SkipWithError("tiffcp failed");
    state.SetBytesProcessed(state.iterations() * PhotoBytes());
}
BENCHMARK(BM_TiffcpLzwRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 6000 / 8 = 750 bytes a row times 4000 rows = 3,000,000 bytes, the packed 1-bit page.
int64_t PageBytes() {
    return int64_t{kWidth} / 8 * kHeight;
}

void BM_G4Encode(benchmark::State& state) {
    TFixture& f = Fixture();
    // The whole encode, including the memory stream's allocation, is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(f.EncodePage().size());
    state.SetBytesProcessed(state.iterations() * PageBytes());
    state.counters["compressed_bytes"] = static_cast<double>(f.PageG4.size());
}
BENCHMARK(BM_G4Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_G4Decode(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        TIEImageIO io;
        // LoadBuffer reads from memory, so no file access is timed.
        io.LoadBuffer(f.PageG4, iofTIFF);
        if (io.AbortFlag) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(io.IEBitmap()->Row(0));
    }
    state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_G4Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

// An uncompressed 7795 x 3122 picture of seven 1-bit samples a pixel (RGB and
// four extra), chunky (0) or in seven planes (1): the bit unpacking alone.
std::vector<uint8_t> ManyOneBitSamplesFile(bool planar) {
    // Chunky rows pack all seven samples: (7795 * 7 + 7) / 8 = 6821 bytes; planar rows hold one
    // sample, (7795 + 7) / 8 = 975 bytes, and seven planes of 975 * 3122 = 3,043,950 bytes follow
    // one another.
    constexpr uint32_t width = 7795, height = 3122, samples = 7;
    const uint32_t rowBytes = planar ? (width + 7) / 8 : (width * samples + 7) / 8;
    const uint32_t planeBytes = rowBytes * height;
    const uint32_t blocks = planar ? samples : 1;
    // Little-endian TIFF header; bytes 4 to 7 hold the directory offset and are patched once the
    // directory's position is known.
    std::vector<uint8_t> file = {'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put = [&file](uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Pixel data starts at offset 8, filled with bytes that vary from one to the next.
    for (uint32_t i = 0; i < planeBytes * blocks; ++i)
        file.push_back(static_cast<uint8_t>(i * 2654435761u >> 24));
    // After the pixels come one 4-byte offset and one 4-byte count per block, seven 2-byte
    // bits-per-sample values of 1, then four 2-byte extra-sample values of 0.
    const auto arrays = static_cast<uint32_t>(file.size());
    for (uint32_t b = 0; b < blocks; ++b)
        put(8 + b * planeBytes, 4);
    for (uint32_t b = 0; b < blocks; ++b)
        put(planeBytes, 4);
    for (uint32_t s = 0; s < samples; ++s)
        put(1, 2);
    for (uint32_t s = 3; s < samples; ++s)
        put(0, 2);
    const auto directory = static_cast<uint32_t>(file.size());
    file[4] = static_cast<uint8_t>(directory);
    file[5] = static_cast<uint8_t>(directory >> 8);
    file[6] = static_cast<uint8_t>(directory >> 16);
    file[7] = static_cast<uint8_t>(directory >> 24);
    // With one block, the single offset (8) and count fit in the entry itself, as TIFF stores
    // values of up to 4 bytes inline; with seven blocks they do not, so the entries point at the
    // arrays written above.
    const uint32_t offsets = blocks > 1 ? arrays : 8,
                   counts = blocks > 1 ? arrays + 4 * blocks : planeBytes;
    // Bits per sample (14 bytes) and extra samples (8 bytes) exceed 4 bytes, so their entries
    // always point into the arrays.
    const uint32_t bits = arrays + 8 * blocks, extra = bits + 2 * samples;
    // Each entry is tag, type (3 for 2-byte, 4 for 4-byte values), count, then value or offset:
    // width, height, bits per sample, no compression, RGB, strip offsets, samples per pixel, one
    // strip of all rows, strip byte counts, chunky or planar, extra samples.
    const uint32_t entries[][4] = {{256, 4, 1, width},
                                   {257, 4, 1, height},
                                   {258, 3, samples, bits},
                                   {259, 3, 1, 1},
                                   {262, 3, 1, 2},
                                   {273, 4, blocks, offsets},
                                   {277, 3, 1, samples},
                                   {278, 4, 1, height},
                                   {279, 4, blocks, counts},
                                   {284, 3, 1, planar ? 2u : 1u},
                                   {338, 3, samples - 3, extra}};
    put(sizeof entries / sizeof entries[0], 2);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
        put(e[3], 4);
    }
    // Offset of the next directory: 0, so this is the only one.
    put(0, 4);
    return file;
}

void BM_ManyOneBitSamplesRead(benchmark::State& state) {
    // The file is built outside the timed loop; Arg 1 picks the planar layout.
    const std::vector<uint8_t> file = ManyOneBitSamplesFile(state.range(0) == 1);
    for (auto _ : state) {
        TIEImageIO io;
        io.LoadBuffer(file, iofTIFF);
        if (io.AbortFlag) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(io.IEBitmap()->Row(0));
    }
    // Counts pixels, not bytes: 7795 * 3122 = 24,335,990 per load.
    state.SetItemsProcessed(state.iterations() * int64_t{7795} * 3122);
}
BENCHMARK(BM_ManyOneBitSamplesRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only single runs that finished without error, keyed by name, so skipped tiffcp runs
    // and aggregate rows are left out; a later run of the same name replaces an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // Every run here uses milliseconds, so dividing two of these times gives a
                // unit-free ratio.
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
                const auto it = run.counters.find("bytes_per_second");
                if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        Ratio("BM_OursLzwWrite/real_time", "BM_TiffcpLzwWrite/real_time", "LZW write");
        Ratio("BM_OursLzwRead/0/real_time", "BM_TiffcpLzwRead/0/real_time",
              "LZW read of tiffcp's file");
        Ratio("BM_OursLzwRead/1/real_time", "BM_TiffcpLzwRead/1/real_time", "LZW read of ours");
        Rate("BM_G4Encode/real_time", "G4 encode");
        Rate("BM_G4Decode/real_time", "G4 decode");
    }

private:
    // Our time divided by libtiff's, so 1.2 means ours took 20% longer; nothing is printed unless
    // both runs were recorded.
    void Ratio(const std::string& ours, const std::string& theirs, const char* what) const {
        const auto a = times_.find(ours), b = times_.find(theirs);
        if (a == times_.end() || b == times_.end()) return;
        std::printf("TIFF %s: %.2fx libtiff's time (target <= 1.2x)\n", what,
                    a->second / b->second);
    }
    void Rate(const std::string& name, const char* what) const {
        const auto a = rates_.find(name);
        if (a == rates_.end()) return;
        // bytes_per_second divided by 1e6 gives MB/s of the decoded sizes that PageBytes sets.
        std::printf("TIFF %s: %.0f MB/s of decoded bytes (target >= 50)\n", what, a->second / 1e6);
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    return 0;
}
