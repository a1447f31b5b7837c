#include "lister/door_sys_caller.h"

namespace tembrel {
namespace {

// The years a last call can be told apart in, under either year rule: from
// the first second the calendar counts to the end of the century window.
constexpr std::uint16_t kFirstHeldYear = 1970;
constexpr std::uint16_t kLastHeldYear = 2079;

}  // namespace

// The calendar counts from 1970 and wraps past its 32 bits: turned into
// seconds as it stands, '01/01/26' of 1926 would land on 1 January 1970 and
// pass for a first visit, and '01/01/2136' would wrap round into this
// century. Such a year is stored as no date at all instead.
dovian::EpochSeconds DoorSysLastCall(dovian::Calendar& calendar, dovian::DateTime lastLogIn) {
  if (lastLogIn.year < kFirstHeldYear || lastLogIn.year > kLastHeldYear) return -1;
  return calendar.DateTimeToSeconds(lastLogIn);
}

Caller DoorSysCallerOf(const dovian::DoorSysCaller& read, dovian::Calendar& calendar) {
  Caller caller;
  caller.name = read.name;
  caller.ansi = read.ansi;
  caller.lineRate = read.lineRate;
  caller.lastCall = DoorSysLastCall(calendar, read.lastLogIn);
  if (read.portKind == dovian::DoorSysPort::kCom) {
    caller.line = CallerLine{.choice = LineChoice::kPort, .port = read.port};
  } else if (read.portKind == dovian::DoorSysPort::kCom0) {
    caller.line.choice = LineChoice::kLocalLine;
  }
  return caller;
}

}  // namespace tembrel
