// SPDX-License-Identifier: Apache-2.0
// kelvo pipeline: runs the streaming demonstration and prints its summary.

#include <KelvoBaseLib/Memory.h>

#include <cstdio>

#include "Cli.h"
#include "Commands.h"
#include "MemoryRoutines.h"
#include "Pipeline.h"
#include "StreamParameters.h"
#include "Terminal.h"

namespace kelvo {

namespace {

// Turns a command line into one run of the stream and reports how it went. The options are parsed
// into a PipelineConfig, the memory routines are chosen for its frame size, and RunPipeline then
// blocks until its threads have ended. A report with a set-up error goes to standard error alone;
// otherwise the summary and a verdict go to standard output, and the verdict decides the exit
// status.
constexpr std::uint32_t kMaximumFrames = 100000000;
// The limit holds for each side, so a run may have 128 threads. The pool stays bounded all the
// same: 64 + 64 + 4 frames are wanted, but at 64 MiB each the 512 MiB budget allows 8.
constexpr std::uint32_t kMaximumThreads = 64;

void PrintSummary(const PipelineConfig& config, const PipelineReport& report) {
  // The time stays 0 when starting a thread failed, so a tiny divisor stands in for it in the
  // rates; the line below still prints the measured time.
  const double seconds = report.seconds > 0 ? report.seconds : 1e-9;
  const double bytes =
      static_cast<double>(report.verified) * report.payloadSize;
  std::printf("summary:\n");
  std::printf(
      "  stream   \"%s\": %lu x %lu %s, payload %lu bytes\n",
      report.deviceName.c_str(), static_cast<unsigned long>(report.width),
      static_cast<unsigned long>(report.height), report.pixelFormat.c_str(),
      static_cast<unsigned long>(report.payloadSize));
  // Lost is the frames asked for less those verified, so one damaged frame shows up twice: 10000
  // frames with one corrupted give 9999 verified, 1 lost and 1 corrupted.
  std::printf(
      "  frames   %llu of %lu verified: %llu lost, %llu duplicated, %llu "
      "corrupted\n",
      static_cast<unsigned long long>(report.verified),
      static_cast<unsigned long>(config.frames),
      static_cast<unsigned long long>(report.lost),
      static_cast<unsigned long long>(report.duplicated),
      static_cast<unsigned long long>(report.corrupted));
  std::printf("  rate     %.0f frames/s, %.2f GB/s, in %.3f s\n",
              static_cast<double>(report.verified) / seconds,
              bytes / seconds / 1e9, report.seconds);
  std::printf("  pool     %lu of %lu buffers back in the pool\n",
              static_cast<unsigned long>(report.buffersBack),
              static_cast<unsigned long>(report.poolSize));
  for (const std::string& error : report.errors)
    std::printf("  error    %s\n", error.c_str());
}

int RunPipelineCommand(const Command& command, const Arguments& arguments) {
  // An option that is not given leaves its default from PipelineConfig in place.
  PipelineConfig config;
  bool help = false;
  const int status = ParseNumberOptions(
      command, arguments,
      {{"--frames", 1, kMaximumFrames, &config.frames},
       {"--size", StreamParameters::kMinimumPayload,
        StreamParameters::kMaximumPayload, &config.frameSize},
       {"--producers", 1, kMaximumThreads, &config.producers},
       {"--consumers", 1, kMaximumThreads, &config.consumers}},
      &help);
  if (status != kExitOk) return status;
  if (help) return PrintHelp(command);
  // The progress line redraws itself with carriage returns, which would only clutter a file or a
  // pipe.
  config.progress = StandardErrorIsTerminal();
  // This must come before the routine names are printed and before the stream's threads call
  // through the same slots.
  PreparePipelineRoutines(config.frameSize);

  std::printf(
      "kelvo pipeline: %lu frames of %lu bytes, %lu producer%s, %lu "
      "consumer%s\n",
      static_cast<unsigned long>(config.frames),
      static_cast<unsigned long>(config.frameSize),
      static_cast<unsigned long>(config.producers),
      config.producers == 1 ? "" : "s",
      static_cast<unsigned long>(config.consumers),
      config.consumers == 1 ? "" : "s");
  std::printf(
      "  fill with Memory::Copy (%s), check with Memory::MaskAndCompare (%s)\n",
      CopyRoutineName(KelvoBaseLib::Memory::Copy),
      MaskAndCompareRoutineName(KelvoBaseLib::Memory::MaskAndCompare));
  // Brings the heading out before the run, ahead of the progress that goes to standard error.
  std::fflush(stdout);

  const PipelineReport report = RunPipeline(config);
  if (!report.setupError.empty()) {
    std::fprintf(stderr, "kelvo pipeline: %s\n", report.setupError.c_str());
    return kExitFailure;
  }
  PrintSummary(config, report);
  // Can be false with every frame verified: a recorded error or a buffer missing from the pool
  // also fails the run.
  const bool succeeded = report.Succeeded();
  std::printf("pipeline: %s\n", succeeded ? "OK" : "FAILED");
  return succeeded ? kExitOk : kExitFailure;
}

}  // namespace

// The ranges and defaults in the help are written out by hand, so a change to the limits above, to
// StreamParameters or to PipelineConfig has to be repeated here.
const Command kPipelineCommand = {
    "pipeline", "run a device stream through the library",
    "kelvo pipeline [--frames N] [--size BYTES] [--producers P] [--consumers "
    "C]",
    "Streams N frames from P producer threads to C consumer threads. Frames "
    "are\n"
    "Dynamic objects from a pool, which gets each back through a message\n"
    "destination on its last release. Producers fill frames with Memory::Copy\n"
    "and queue them (a ListVoidPtr under a Gate, a Semaphore released for\n"
    "each batch: small frames go in batches); consumers check each with\n"
    "Memory::MaskAndCompare and release it.\n"
    "DeviceParameter records describe the stream; a manual-reset Event stops\n"
    "it. Progress goes to standard error when that is a terminal. The exit\n"
    "status is 1 when a frame was lost, duplicated or corrupted, or a buffer\n"
    "did not come back to the pool.\n"
    "\n"
    "options:\n"
    "  --frames N       frames to stream, 1 to 100000000 (default 10000)\n"
    "  --size BYTES     bytes per frame, 16 to 67108864 (default 1048576)\n"
    "  --producers P    producer threads, 1 to 64 (default 2)\n"
    "  --consumers C    consumer threads, 1 to 64 (default 2)\n"
    "Each option is given once at most; its number is decimal, or hexadecimal\n"
    "after 0x (--size 0x10000 is 65536 bytes).\n",
    RunPipelineCommand};

}  // namespace kelvo
