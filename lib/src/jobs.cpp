// SPDX-License-Identifier: MIT
// Jobs: TavroPos_EndJob marks the end of a job with a process ID request (GS ( H fn 48), which the printer answers
// once everything before it has printed; TavroPos_WaitJob waits for that answer, or for the printer's word that it
// cannot print now; TavroPos_LastPrintedJob asks a printer after a reconnection which job it printed last. The
// family without job IDs proves its jobs processed through TavroPos_Confirm instead, and says so.
#include "jobs.h"

#include <atomic>
#include <cstring>

#include "TavroPos.h"
#include "checks.h"
#include "connection.h"
#include "exports.h"
#include "family.h"
#include "reasons.h"
#include "replies.h"
#include "transport.h"

namespace tavropos {
namespace {

// The latest job number issued in this run, on any handle; numbers rise from 1 (or the host's first).
std::atomic<uint32_t> lastIssued{0};

// The next job number; false when every number of the run is used.
bool issueJob(uint32_t& job) {
  uint32_t last = lastIssued.load(std::memory_order_relaxed);
  do {
    if (last == UINT32_MAX) return false;
  } while (!lastIssued.compare_exchange_weak(last, last + 1, std::memory_order_relaxed));
  job = last + 1;
  return true;
}

// GS a 0F: automatic status back on every change of drawer, online, error and paper; asked once per link.
constexpr uint8_t kStatusBackRequest[] = {0x1D, 0x61, 0x0F};
// GS ( H pL pH fn m: the process ID request before its four ID characters.
constexpr uint8_t kIdRequest[] = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30};
// DLE EOT 2: the offline cause, answered on arrival; asked while no automatic status came.
constexpr uint8_t kCauseRequest[] = {0x10, 0x04, 0x02};
constexpr int kCausePollMs = 500;

enum class JobFamily { kIds, kProcessedOnly, kNone };

JobFamily jobFamily(int32_t familyCode) {
  switch (familyOf(familyCode).code) {
    case TAVROPOS_FAMILY_KR4:
    case TAVROPOS_FAMILY_KR5:
    case TAVROPOS_FAMILY_KR3B:
      return JobFamily::kIds;
    case TAVROPOS_FAMILY_KR4D:
      return JobFamily::kProcessedOnly;
    default:
      return JobFamily::kNone;
  }
}

// The start of a call that gives a job's ID: the caller's place for it, set to 0 (no job) until the call gives one,
// and the family's kind of jobs; kNone with the reason for a NULL place or a family without jobs.
JobFamily startJobCall(const ConnectionState& s, uint32_t* jobId) {
  if (!present(jobId, "jobId")) return JobFamily::kNone;
  *jobId = 0;
  const JobFamily family = jobFamily(s.familyCode);
  if (family == JobFamily::kNone) reasons::record(Why::kNoStatusRequest, s.familyCode);
  return family;
}

// The next job number, or false with the reason.
bool nextJob(uint32_t& job) {
  if (issueJob(job)) return true;
  reasons::record(Why::kNoJobNumber);
  return false;
}

// Sends job's process ID request (with the automatic status request the first time on the link) in one write.
bool sendIdRequest(LockedConnection& connection, JobLink& link, uint32_t job) {
  uint8_t request[sizeof kStatusBackRequest + sizeof kIdRequest + 4];
  size_t n = 0;
  if (!link.statusOn) {
    std::memcpy(request, kStatusBackRequest, sizeof kStatusBackRequest);
    n += sizeof kStatusBackRequest;
  }
  std::memcpy(request + n, kIdRequest, sizeof kIdRequest);
  n += sizeof kIdRequest;
  uint8_t chars[4];
  encodeJobId(job, chars);
  std::memcpy(request + n, chars, sizeof chars);
  n += sizeof chars;
  trace::frame(request, n);
  // What waits before the connection's first request (a serial line's leftovers of an earlier open) is dropped
  // by the send, never read as this connection's replies: the frames count from the request on.
  if (!connection.sendRequest(request, n)) return false;
  link.statusOn = true;
  link.idsAsked = true;
  if (link.lastJob == 0) link.firstJob = job;
  link.lastJob = job;
  return true;
}

enum class Pumped { kRead, kQuiet, kFailed };

// Reads what comes within timeoutMs once: framed replies go to the link, single-byte replies are sorted against
// what earlier requests owe and the cause request `poll` (null when none waits). kFailed has its reason recorded.
Pumped pump(LockedConnection& connection, JobLink& link, AwaitedReplies* poll, int timeoutMs) {
  const bool serialLine = !connection->tcpActive;
  uint8_t replies[64];
  size_t got = 0;
  const ReplyRead r = connection.readSome(replies, sizeof replies, got, timeoutMs);
  if (r == ReplyRead::kTimedOut) return Pumped::kQuiet;
  if (r == ReplyRead::kCancelled) {
    reasons::record(Why::kClosedInProgress);
    return Pumped::kFailed;
  }
  if (r != ReplyRead::kReceived) {
    const bool noBackChannel = serialLine && connection->serial.kind() != SerialPort::Kind::kTerminal;
    if (noBackChannel)
      reasons::record(connection->serial.kind() == SerialPort::Kind::kCapture ? Why::kCaptureSilent : Why::kNoReadBack);
    else
      reasons::record(Why::kJobLinkGone);
    return Pumped::kFailed;
  }
  OwedReplies& owed = connection.owed();
  owed.heard(nowMs());
  for (size_t i = 0; i < got; ++i) {
    if (link.take(replies[i])) continue;
    if (sortReply(replies[i], serialLine, owed, poll) != Sorted::kUnasked) continue;
    const bool noReply = replyKind(replies[i], serialLine) == ReplyKind::kUnknown;
    reasons::record(noReply ? Why::kBadReply : Why::kUnaskedReply, replies[i]);
    return Pumped::kFailed;
  }
  if (link.badFrame) {
    reasons::record(Why::kBadFrame);
    return Pumped::kFailed;
  }
  return Pumped::kRead;
}

// The reason a job waits for when the printer says it cannot print (kNone: nothing against printing).
Why blockCause(const JobLink& link) {
  if (!link.hasBlock) return Why::kNone;
  switch (blockState(link.block)) {
    case BlockState::kReady:
      return Why::kNone;
    case BlockState::kPaperOut:
      return Why::kJobPaperOut;
    case BlockState::kCoverOpen:
      return Why::kJobCoverOpen;
    case BlockState::kOffline:
      return Why::kJobOffline;
  }
  return Why::kNone;
}

Why jobCause(Why printerCause) {
  switch (printerCause) {
    case Why::kPaperOut:
      return Why::kJobPaperOut;
    case Why::kCoverOpen:
      return Why::kJobCoverOpen;
    case Why::kOffline:
      return Why::kJobOffline;
    default:
      return Why::kNone;
  }
}

// Waits for job's ID (or a later one of the link) within timeoutMs; the printer's word that it is not ready ends
// the wait at once.
int32_t waitPrinted(LockedConnection& connection, JobLink& link, uint32_t job, int32_t timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  int64_t nextPoll = nowMs() + kCausePollMs;
  AwaitedReplies poll;
  bool polling = false;
  const auto endPoll = [&] {
    if (polling) poll.owe(connection.owed());
    polling = false;
  };
  // What already waits is newer than what the link knows (a status block that says the printer is ready again).
  const uint32_t blocksBefore = link.blocks;
  for (int i = 0; i < kDrainReads; ++i) {
    const Pumped p = pump(connection, link, nullptr, 0);
    if (p == Pumped::kFailed) return kNotDone;
    if (p == Pumped::kQuiet) break;
  }
  // A block an earlier call read that says "not ready" may be outdated (the block that says the paper is back
  // still on its way): the printer is asked at once, and its answer or a newer block decides; unanswered within
  // the poll's time, the block stands.
  const uint32_t blocksAtStart = link.blocks;
  bool doubt = link.blocks == blocksBefore && blockCause(link) != Why::kNone;
  if (doubt) nextPoll = nowMs();
  for (;;) {
    if (link.printed >= job) {
      endPoll();
      return kDone;
    }
    if (link.blocks != blocksAtStart) doubt = false;
    Why cause = Why::kNone;
    if (polling && poll.hasRealTime) {
      cause = jobCause(offlineCause(poll.realTime));
      polling = false;
      if (doubt && cause == Why::kNone) link.hasBlock = false;  // outdated: asked again while none comes
      doubt = false;
    }
    if (cause == Why::kNone && !doubt) cause = blockCause(link);
    if (cause != Why::kNone) {
      endPoll();
      reasons::record(cause, job);
      return kNotDone;
    }
    const int64_t now = nowMs();
    if (now >= deadline) {
      endPoll();
      reasons::record(Why::kJobTimedOut, job, timeoutMs);
      return kNotDone;
    }
    // A printer without automatic status is asked for its offline cause now and then.
    if ((doubt || !link.hasBlock) && now >= nextPoll) {
      if (polling && doubt) {
        endPoll();
        doubt = false;
        continue;
      }
      endPoll();
      if (!connection.sendRequest(kCauseRequest, sizeof kCauseRequest)) return kNotDone;
      poll = AwaitedReplies{};
      poll.askedMs = nowMs();
      poll.wantsRealTime = true;
      polling = true;
      nextPoll = poll.askedMs + kCausePollMs;
    }
    const int64_t until = link.hasBlock && !doubt ? deadline : (nextPoll < deadline ? nextPoll : deadline);
    if (pump(connection, link, polling ? &poll : nullptr,
             static_cast<int>(until - nowMs() > 0 ? until - nowMs() : 0)) == Pumped::kFailed) {
      endPoll();
      return kNotDone;
    }
  }
}

}  // namespace

uint32_t latestJobIssued() noexcept { return lastIssued.load(std::memory_order_relaxed); }

}  // namespace tavropos

namespace tavropos::impl {

int32_t TavroPos_SetFirstJobId(uint32_t firstJobId) {
  uint32_t last = lastIssued.load(std::memory_order_relaxed);
  do {
    if (firstJobId == 0 || firstJobId - 1 < last) {
      reasons::recordNamed(Why::kOutside, "firstJobId", firstJobId, int64_t{last} + 1, UINT32_MAX);
      return kNotDone;
    }
  } while (!lastIssued.compare_exchange_weak(last, firstJobId - 1, std::memory_order_relaxed));
  return kDone;
}

int32_t TavroPos_EndJob(Connection& printer, uint32_t* jobId) {
  LockedConnection connection(printer);
  const JobFamily family = startJobCall(*connection, jobId);
  if (family == JobFamily::kNone) return kNotDone;
  if (linkKind(*connection) == TAVROPOS_LINK_FILE) {
    reasons::record(Why::kCaptureSilent);
    return kNotDone;
  }
  uint32_t job = 0;
  if (!nextJob(job)) return kNotDone;
  JobLink& link = connection.jobs();
  if (family == JobFamily::kProcessedOnly) {
    if (linkKind(*connection) == TAVROPOS_LINK_NONE) {
      reasons::record(Why::kNoConnection);
      return kNotDone;
    }
    link.processedOnly = true;
    if (link.lastJob == 0) link.firstJob = job;
    link.lastJob = job;
    *jobId = job;
    reasons::record(Why::kProcessedOnly, job);
    return kDone;
  }
  if (!sendIdRequest(connection, link, job)) return kNotDone;
  *jobId = job;
  return kDone;
}

int32_t TavroPos_WaitJob(Connection& printer, uint32_t jobId, int32_t timeoutMs) {
  if (timeoutMs < 0) {
    reasons::recordNamed(Why::kOutside, "timeoutMs", timeoutMs, 0, INT32_MAX);
    return kNotDone;
  }
  uint32_t endedBefore = 0;
  {
    LockedConnection connection(printer);
    JobLink& link = connection.jobs();
    if (link.lastJob == 0 || jobId < link.firstJob || jobId > link.lastJob) {
      reasons::record(Why::kJobUnknown, jobId, link.firstJob, link.lastJob);
      return kNotDone;
    }
    if (!link.processedOnly) return waitPrinted(connection, link, jobId, timeoutMs);
    endedBefore = link.lastJob;
  }
  // No job IDs: an in-order reply after the job proves it processed, the weaker meaning the reason states.
  if (impl::TavroPos_Confirm(printer, timeoutMs) != kDone) return kNotDone;
  LockedConnection connection(printer);
  JobLink& link = connection.jobs();
  if (endedBefore > link.printed) link.printed = endedBefore;
  reasons::record(Why::kProcessedOnly, jobId);
  return kDone;
}

int32_t TavroPos_LastPrintedJob(Connection& printer, uint32_t* jobId) {
  LockedConnection connection(printer);
  const JobFamily family = startJobCall(*connection, jobId);
  if (family == JobFamily::kNone) return kNotDone;
  if (family == JobFamily::kProcessedOnly) {
    reasons::record(Why::kNothingKnown);
    return kNotDone;
  }
  JobLink& link = connection.jobs();
  // The printer tells the last job it printed before this connection with its answer to the connection's first
  // process ID request: ask one with a fresh ID when none went out yet.
  if (!link.idsAsked) {
    uint32_t job = 0;
    if (!nextJob(job) || !sendIdRequest(connection, link, job)) return kNotDone;
  }
  const int64_t deadline = nowMs() + kStatusReadTimeoutMs;
  while (link.before == JobLink::Before::kNotYet) {
    const int64_t left = deadline - nowMs();
    if (left <= 0) {
      reasons::record(Why::kNoIdReply, kStatusReadTimeoutMs);
      return kNotDone;
    }
    if (pump(connection, link, nullptr, static_cast<int>(left)) == Pumped::kFailed) return kNotDone;
  }
  if (link.before == JobLink::Before::kNone) {
    reasons::record(Why::kNothingKnown);
    return kNotDone;
  }
  *jobId = link.printedBefore;
  return kDone;
}

}  // namespace tavropos::impl
