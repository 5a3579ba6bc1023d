#pragma once
// Owners of libjxl's decoder, encoder and thread pool.

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <memory>

namespace vellinor {

struct TJxlDecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct TJxlEncoderDeleter {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct TJxlRunnerDeleter {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

using TJxlDecoder = std::unique_ptr<JxlDecoder, TJxlDecoderDeleter>;
using TJxlEncoder = std::unique_ptr<JxlEncoder, TJxlEncoderDeleter>;
using TJxlRunner = std::unique_ptr<void, TJxlRunnerDeleter>;

// A thread pool of the library's default size (one worker per core).
inline TJxlRunner MakeJxlRunner() {
    return TJxlRunner(
        JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
}

} // namespace vellinor
