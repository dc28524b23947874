// SPDX-License-Identifier: MIT
#include "printer_state.h"

#include <vector>

namespace tavropos::cli {

namespace {

// Asks the printer how it is and turns the answers into one State, in words and as JSON. readState
// sends a status request unless the link is a capture file; describeState then adds a confirmation
// request, for families other than KR4D, whose reason can take back ready, and after it the
// drawer. The library gives the reason of a call apart from its result, so lastReason() has to be
// read right after the call it belongs to.
struct LinkRow {
  int32_t kind;
  const char* name;   // in JSON
  const char* words;  // in probe's answer
};

constexpr LinkRow kLinks[] = {
    {TAVROPOS_LINK_NONE, "none", "no link"},
    {TAVROPOS_LINK_TCP, "tcp", "TCP link to the printer's raw port"},
    {TAVROPOS_LINK_SERIAL, "serial", "serial line (a terminal, with line settings)"},
    {TAVROPOS_LINK_DEVICE, "device", "printer-class or other character device (no line settings)"},
    {TAVROPOS_LINK_FILE, "file", "capture file (frames are appended to it)"},
};

const LinkRow& link(int32_t kind) {
  for (const auto& row : kLinks)
    if (row.kind == kind) return row;
  // An unknown kind falls back to the first row, so "no link" has to stay there.
  return kLinks[0];
}

}  // namespace

const char* linkName(int32_t kind) { return link(kind).name; }
const char* linkWords(int32_t kind) { return link(kind).words; }

std::string statusWords(int32_t model, int32_t status) {
  // The status must be one the printer answered with: any code other than paper present, a failed
  // read included, gets the second wording.
  if (model == TAVROPOS_FAMILY_KR4D)
    return status == TAVROPOS_STATUS_PAPER_PRESENT ? "paper present" : "paper near its end or out";
  switch (status) {
    case TAVROPOS_STATUS_ONLINE:
      return "online";
    case TAVROPOS_STATUS_ONLINE_DRAWER_LOW:
      return "online, drawer signal low";
    case TAVROPOS_STATUS_OFFLINE:
      return "offline";
    default:
      return "offline, drawer signal low";
  }
}

// The state a status read (`status`, with its reason) says, made whole by the confirmation's reason and the drawer.
State describeState(TavroPos_Printer* p, int32_t model, int32_t link, int32_t status, const Reason& statusReason) {
  State s;
  s.link = link;
  s.status = status;
  s.statusReason = statusReason;
  std::vector<std::string> words;
  if (model == TAVROPOS_FAMILY_KR4D) {
    if (s.status == TAVROPOS_STATUS_PAPER_PRESENT) {
      s.answered = s.ready = true;
      s.paper = "present";
      words.push_back("paper present");
    } else if (s.status == TAVROPOS_STATUS_PAPER_SENSOR) {
      // The sensor cannot tell a roll near its end from no paper: not known to be ready.
      s.answered = true;
      s.why = {TAVROPOS_E_PAPER_OUT, "the paper sensor says the paper is near its end or out"};
      s.paper = "near end or out";
      words.push_back("paper near its end or out");
    }
  } else if (s.status == TAVROPOS_STATUS_ONLINE || s.status == TAVROPOS_STATUS_ONLINE_DRAWER_LOW) {
    s.answered = s.ready = true;
    s.online = true;
    words.push_back("online");
  } else if (s.status == TAVROPOS_STATUS_OFFLINE || s.status == TAVROPOS_STATUS_OFFLINE_DRAWER_LOW) {
    s.answered = true;
    s.online = false;
    words.push_back("offline");
  }
  // Nothing more is asked of a printer that gave no status; the drawer and the optional fields
  // keep what State starts with.
  if (!s.answered) {
    s.words = "no status: " + (s.statusReason.words.empty() ? "no reply" : s.statusReason.words);
    s.why = s.statusReason;
    return s;
  }
  if (model != TAVROPOS_FAMILY_KR4D) {
    // The confirmation request's reason tells paper out and cover open apart from a plain offline state.
    const bool confirmed = TavroPos_Confirm(p, 2000) == 1;
    s.why = lastReason();
    // An online status can be taken back here: with paper out, online stays true but ready turns
    // false, and the words become "online, paper out".
    if (!confirmed) {
      if (s.why.code == TAVROPOS_E_PAPER_OUT) {
        s.paper = "out";
        words.push_back("paper out");
        s.ready = false;
      } else if (s.why.code == TAVROPOS_E_COVER_OPEN) {
        s.cover = "open";
        words.push_back("cover open");
        s.ready = false;
      } else if (s.why.code == TAVROPOS_E_OFFLINE) {
        s.ready = false;
        // After an offline status the words say so already.
        if (s.online.value_or(false)) words.push_back("not ready");
      } else {
        s.why = s.statusReason;  // no answer to the confirmation request: the status read stands
      }
    }
  }
  // Gives a reason to a printer that is not ready while the confirmation left none, as when the
  // status read said offline.
  if (!s.ready && s.why.code == TAVROPOS_OK) s.why = {TAVROPOS_E_OFFLINE, "the printer says it is offline"};
  s.drawer = TavroPos_Le_Status_Gaveta(p);
  // A code that is neither open nor closed leaves drawerWords empty, which becomes null in the
  // JSON.
  if (s.drawer == TAVROPOS_DRAWER_OPEN) {
    s.drawerWords = "open";
    words.push_back("drawer open");
  } else if (s.drawer == TAVROPOS_DRAWER_CLOSED) {
    s.drawerWords = "closed";
    words.push_back("drawer closed");
  }
  for (size_t i = 0; i < words.size(); ++i) s.words += (i ? ", " : "") + words[i];
  return s;
}

State readState(TavroPos_Printer* p, int32_t model) {
  const int32_t link = TavroPos_LinkKind(p);
  if (link == TAVROPOS_LINK_FILE) {
    // A capture would only get the request appended to it.
    State s;
    s.link = link;
    s.ready = true;
    s.words = "no status: a capture file cannot answer";
    s.statusReason = {TAVROPOS_OK, "a capture file cannot answer; no status request sent"};
    return s;
  }
  // Read into a variable first: as two arguments of one call, the status read and lastReason()
  // would run in an unspecified order, and the reason could be that of an earlier call.
  const int32_t status = TavroPos_Le_Status(p);
  return describeState(p, model, link, status, lastReason());
}

namespace {
template <typename T>
Report::Json orNull(const std::optional<T>& v) {
  return v ? Report::Json(*v) : Report::Json();
}
}  // namespace

// Keys are written whether the value is known or not, with null for an empty optional. The reasons
// in why and statusReason are not written here.
void stateToJson(Report::Json& j, const State& s) {
  j["link"] = linkName(s.link);
  j["status_code"] = s.status;
  j["drawer_code"] = s.drawer;
  j["online"] = orNull(s.online);
  j["paper"] = orNull(s.paper);
  j["cover"] = orNull(s.cover);
  j["drawer"] = orNull(s.drawerWords);
  j["ready"] = s.ready;
  j["state"] = s.words;
}

}  // namespace tavropos::cli
