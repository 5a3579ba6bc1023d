// Reading and writing a 6000 x 4000 24-bit BMP in the page cache through the
// front end, beside plain read()/write() of the same bytes into and out of a
// fresh buffer. Prints the speed ratios at the end (target: at least 0.5).

#include "RateReporter.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "platform/Stream.h"
#include "platform/SystemInfo.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

using namespace vellinor;

namespace {

// 6000 x 4000 at 3 bytes a pixel gives 18000-byte rows, a multiple of 4, so the BMP rows carry no
// padding and the pixel data alone is 72,000,000 bytes.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The process id in the name keeps two benchmark processes running at once from sharing or
// deleting each other's files.
std::string TempName(const char* leaf) {
    return TemporaryFolder() + "vellinor_bench_" + std::to_string(::getpid()) + "_" + leaf;
}

// The picture and its file, made once.
struct TFixture {
    // File is written once by the constructor and only read afterwards; Target is rewritten by
    // every write benchmark.
    std::string File = TempName("read.bmp");
    std::string Target = TempName("write.bmp");
    std::unique_ptr<TIEBitmap> Picture = std::make_unique<TIEBitmap>(kWidth, kHeight, ie24RGB);
    // Size of the saved file as measured on disk; every benchmark here counts its throughput in
    // these bytes, so the plain and library runs are compared on the same amount.
    int64_t FileBytes = 0;

    TFixture() {
        // Each byte is (i * 7 + y) truncated to 8 bits, e.g. row 1, byte 40 holds 281 mod 256 =
        // 25, so rows differ from one another and none is uniform.
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = Picture->Row(y);
            for (int i = 0; i < Picture->RowBytes(); ++i)
                row[i] = static_cast<uint8_t>(i * 7 + y);
        }
        // The picture is copied into a fresh TIEImageIO and saved, leaving Picture itself for
        // BM_SaveFile to copy again.
        TIEImageIO io;
        io.IEBitmap()->CopyFrom(*Picture);
        io.SaveFile(File);
        FileBytes = TFileStream(File, TFileMode::fmOpenRead).Size();
    }
    // Both files are removed when the static fixture is destroyed at exit; if no write benchmark
    // ran, Target does not exist and that remove simply fails.
    ~TFixture() {
        std::remove(File.c_str());
        std::remove(Target.c_str());
    }
};

// Function-local static: the fixture is built on the first benchmark's first call, before its
// timed loop, and shared by all benchmarks after that.
TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

// Plain reads of the whole file. fresh = 1: into a newly allocated buffer
// (page faults included, as a load must have them); 0: into one buffer
// touched beforehand (the copy out of the page cache alone).
void BM_PlainRead(benchmark::State& state) {
    TFixture& f = Fixture();
    const bool fresh = state.range(0) != 0;
    // Zeroed once so its pages are already mapped before timing; the fresh-buffer case instead
    // pays those page faults inside the loop.
    std::unique_ptr<uint8_t[]> warm(new uint8_t[static_cast<size_t>(f.FileBytes)]);
    std::memset(warm.get(), 0, static_cast<size_t>(f.FileBytes));
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> buffer;
        if (fresh) buffer.reset(new uint8_t[static_cast<size_t>(f.FileBytes)]);
        uint8_t* into = fresh ? buffer.get() : warm.get();
        const int fd = ::open(f.File.c_str(), O_RDONLY);
        int64_t done = 0;
        // read may return fewer bytes than asked, so it loops until the whole file is in; a zero
        // or negative return stops the loop early.
        while (done < f.FileBytes) {
            const ssize_t n = ::read(fd, into + done, static_cast<size_t>(f.FileBytes - done));
            if (n <= 0) break;
            done += n;
        }
        ::close(fd);
        benchmark::DoNotOptimize(into);
    }
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}
// Arg(1) runs first and is named BM_PlainRead/1/real_time, the name main looks up; UseRealTime
// measures wall time, which includes the kernel's work inside read.
BENCHMARK(BM_PlainRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFile(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        // A new TIEImageIO each iteration, so allocating the decoded bitmap is part of each timed
        // load.
        TIEImageIO io;
        io.LoadFile(f.File);
        if (io.AbortFlag) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(io.IEBitmap()->Row(0));
    }
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWrite(benchmark::State& state) {
    TFixture& f = Fixture();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(f.FileBytes)]);
    std::memset(buffer.get(), 1, static_cast<size_t>(f.FileBytes));
    for (auto _ : state) {
        // O_TRUNC empties the target each time, so every iteration writes the file from zero
        // length.
        const int fd = ::open(f.Target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int64_t done = 0;
        while (done < f.FileBytes) {
            const ssize_t n =
                ::write(fd, buffer.get() + done, static_cast<size_t>(f.FileBytes - done));
            if (n <= 0) break;
            done += n;
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFile(benchmark::State& state) {
    TFixture& f = Fixture();
    // The bitmap is copied in once, outside the loop, so only SaveFile is timed.
    TIEImageIO io;
    io.IEBitmap()->CopyFrom(*f.Picture);
    for (auto _ : state) {
        io.SaveFile(f.Target);
        if (io.AbortFlag) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatio(const vellinor::bench::TRateReporter& reporter, const std::string& ours,
                const std::string& plain, const char* what) {
    if (const auto ratio = reporter.Ratio(ours, plain)) {
        std::printf("BMP %s speed against plain %s: %.2fx (target >= 0.5x)\n", what, what, *ratio);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vellinor::bench::TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each pair is printed only when the reporter holds both runs; the two read lines set the same
    // load time against the fresh-buffer and the warm-buffer plain read.
    PrintRatio(reporter, "BM_LoadFile/real_time", "BM_PlainRead/1/real_time",
               "read (fresh buffer)");
    PrintRatio(reporter, "BM_LoadFile/real_time", "BM_PlainRead/0/real_time", "read (warm buffer)");
    PrintRatio(reporter, "BM_SaveFile/real_time", "BM_PlainWrite/real_time", "write");
    return 0;
}
