// SPDX-License-Identifier: Apache-2.0
// Result beside what a user would pick instead: std::error_code and a status
// that carries a std::string message.

#include <KelvoBaseLib/Result.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace kelvo_bench {
// In the bench-only shared library kelvo_bench_result_calls.
KelvoBaseLib::Result ReturnResultOK();
std::error_code ReturnErrorCodeOK();
}  // namespace kelvo_bench

namespace {

using KelvoBaseLib::Result;

// A status carrying its message by value, as many code bases write it.
struct StringStatus {
  unsigned long code;
  std::string message;
};

// The code comes from a volatile so that the compiler cannot fold the work.
volatile unsigned long gCode = Result::TIMEOUT;

void BM_Result_ConstructDestroy(benchmark::State& state) {
  for (auto _ : state) {
    Result r(gCode);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Result_ConstructDestroy);

void BM_ErrorCode_ConstructDestroy(benchmark::State& state) {
  for (auto _ : state) {
    std::error_code e(static_cast<int>(gCode), std::generic_category());
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ErrorCode_ConstructDestroy);

void BM_StringStatus_ConstructDestroy(benchmark::State& state) {
  for (auto _ : state) {
    StringStatus s{gCode, std::string()};
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StringStatus_ConstructDestroy);

void BM_Result_Copy(benchmark::State& state) {
  const Result source(gCode);
  for (auto _ : state) {
    Result copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Result_Copy);

void BM_ErrorCode_Copy(benchmark::State& state) {
  const std::error_code source(static_cast<int>(gCode),
                               std::generic_category());
  for (auto _ : state) {
    std::error_code copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ErrorCode_Copy);

void BM_StringStatus_Copy(benchmark::State& state) {
  const StringStatus source{gCode, std::string()};
  for (auto _ : state) {
    StringStatus copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StringStatus_Copy);

// Assigning over a Result without a description, as a status variable is
// updated along a function.
void BM_Result_Assign(benchmark::State& state) {
  const Result source(gCode);
  Result target(Result::OK);
  for (auto _ : state) {
    benchmark::DoNotOptimize(target = source);
  }
}
BENCHMARK(BM_Result_Assign);

void BM_ErrorCode_Assign(benchmark::State& state) {
  const std::error_code source(static_cast<int>(gCode),
                               std::generic_category());
  std::error_code target;
  for (auto _ : state) {
    benchmark::DoNotOptimize(target = source);
  }
}
BENCHMARK(BM_ErrorCode_Assign);

// A call into another shared library that returns success, and the caller's
// test of it: Result through its inline paths, std::error_code returned in
// registers.
void BM_Result_ReturnedThroughSharedLibrary(benchmark::State& state) {
  for (auto _ : state) {
    const Result r = kelvo_bench::ReturnResultOK();
    benchmark::DoNotOptimize(r.IsOK());
  }
}
BENCHMARK(BM_Result_ReturnedThroughSharedLibrary);

void BM_ErrorCode_ReturnedThroughSharedLibrary(benchmark::State& state) {
  for (auto _ : state) {
    const std::error_code e = kelvo_bench::ReturnErrorCodeOK();
    benchmark::DoNotOptimize(!e);
  }
}
BENCHMARK(BM_ErrorCode_ReturnedThroughSharedLibrary);

// Formatting a description: the Result reuses its buffer, as a caller that
// keeps one status across an operation does; the peer formats into a
// 1024-byte buffer of its own.
void BM_Result_FormatDescription(benchmark::State& state) {
  Result r(gCode);
  for (auto _ : state) {
    r.SetDescription("frame %u of stream %s lost after %d resends", 1234u,
                     "camera-0", 3);
    benchmark::DoNotOptimize(r.GetDescription());
  }
}
BENCHMARK(BM_Result_FormatDescription);

void BM_Snprintf_1024(benchmark::State& state) {
  char buffer[1024];
  for (auto _ : state) {
    std::snprintf(buffer, sizeof buffer,
                  "frame %u of stream %s lost after %d resends", 1234u,
                  "camera-0", 3);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Snprintf_1024);

// A new Result with a description each time: one 1024-byte allocation.
void BM_Result_ConstructFormatted(benchmark::State& state) {
  for (auto _ : state) {
    Result r(gCode, "frame %u lost", 1234u);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Result_ConstructFormatted);

void BM_StringStatus_ConstructFormatted(benchmark::State& state) {
  for (auto _ : state) {
    StringStatus s{gCode, "frame " + std::to_string(1234u) + " lost"};
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StringStatus_ConstructFormatted);

}  // namespace
