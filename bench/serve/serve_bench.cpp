// SPDX-License-Identifier: MIT
// The service's cost per job: the journal's records of one job (each commit synced), and a receipt through the
// service (journal, queue, worker, confirmation by job ID) against the same receipt through the library directly
// (confirmed in order, and by job ID as the service does), on a
// virtual printer at its instant speed (127.0.92.x). The difference is what the service adds to a job; the
// service's time per job gives its jobs a minute on one printer.
#include <benchmark/benchmark.h>

#include <thread>

#include "Service.h"
#include "TavroPos.h"
#include "support/ServeSupport.h"

using namespace tavroserve;
using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kLines = {"TAVRO MERCADO", "1 x Cafe 3,20", "TOTAL 3,20"};

void BM_JournalRecordsOfOneJob(benchmark::State& state) {
  tavrotest::Scratch dir;
  std::string error;
  auto journal = Journal::open(dir.path("jobs.db"), error);
  if (!journal) {
    state.SkipWithError(error.c_str());
    return;
  }
  const Document doc = tavrotest::receipt(kLines);
  for (auto _ : state) {
    Refusal why;
    const auto s = journal->submit({"till", "bench", "", 0, doc}, systemClock(), why);
    const int64_t id = s->job.id;
    journal->begin(id, systemClock(), 0, error);
    journal->move(id, State::Sending, State::Awaiting, "", systemClock(), error);
    journal->move(id, State::Awaiting, State::Printed, "", systemClock(), error);
  }
}
BENCHMARK(BM_JournalRecordsOfOneJob)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiptThroughTheLibrary(benchmark::State& state) {
  tavrotest::SimProcess sim(tavrotest::simArgs("127.0.92.1", {"--quiet"}));
  TavroPos_Printer* p = sim.waitReady() ? TavroPos_Open("127.0.92.1", 1) : nullptr;
  if (!p) {
    state.SkipWithError("no virtual printer");
    return;
  }
  for (auto _ : state) {
    for (const auto& l : kLines) TavroPos_ImprimeTexto(p, l.c_str(), 0, 0, 0, 0);
    TavroPos_AcionaGuilhotina(p);
    if (TavroPos_Confirm(p, 10000) != 1) state.SkipWithError("not confirmed");
  }
  TavroPos_Close(p);
}
BENCHMARK(BM_ReceiptThroughTheLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same receipt proven printed by its job ID, as the service proves its jobs: the direct call the service's
// time per job is measured against.
void BM_ReceiptThroughTheLibraryByJobId(benchmark::State& state) {
  tavrotest::SimProcess sim(tavrotest::simArgs("127.0.92.13", {"--quiet"}));
  TavroPos_Printer* p = sim.waitReady() ? TavroPos_Open("127.0.92.13", 1) : nullptr;
  if (!p) {
    state.SkipWithError("no virtual printer");
    return;
  }
  for (auto _ : state) {
    for (const auto& l : kLines) TavroPos_ImprimeTexto(p, l.c_str(), 0, 0, 0, 0);
    TavroPos_AcionaGuilhotina(p);
    uint32_t job = 0;
    if (TavroPos_EndJob(p, &job) != 1 || TavroPos_WaitJob(p, job, 10000) != 1) state.SkipWithError("not printed");
  }
  TavroPos_Close(p);
}
BENCHMARK(BM_ReceiptThroughTheLibraryByJobId)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiptThroughTheService(benchmark::State& state) {
  tavrotest::SimProcess sim(tavrotest::simArgs("127.0.92.2", {"--quiet"}));
  if (!sim.waitReady()) {
    state.SkipWithError("no virtual printer");
    return;
  }
  tavrotest::Scratch dir;
  Config config;
  config.journal = dir.path("jobs.db");
  config.printers["till"] = {"127.0.92.2:9100", 1};
  std::string error;
  auto service = Service::open(config, error);
  service->start();
  const Document doc = tavrotest::receipt(kLines);
  for (auto _ : state) {
    Refusal why;
    const auto s = service->submit("till", "bench", "", 0, doc, why);
    for (;;) {
      const auto j = service->job(s->job.id);
      if (isFinal(j->state)) {
        if (j->state != State::Printed) state.SkipWithError(j->reason.c_str());
        break;
      }
      std::this_thread::sleep_for(50us);
    }
  }
  service->stop();
}
BENCHMARK(BM_ReceiptThroughTheService)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
