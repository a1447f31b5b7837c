// The caller as the program needs it, whichever of the board's files
// described the caller: the name, the terminal, the line rate, the last
// call, and the line the board put the caller on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/date_time.h"
#include "door/user_record.h"

namespace tembrel {

// Where the caller's line is, as the board's file gives it.
enum class LineChoice : std::uint8_t {
  kConfigured,  // the file names no line: the port of the command line or parameter file
  kPort,        // the FOSSIL port the board opened for this call
  kLocalLine,   // the sysop at the board's own keyboard: no port is opened at all
  kDescriptor,  // the caller's telnet socket, handed down by its descriptor
};

struct CallerLine {
  LineChoice choice = LineChoice::kConfigured;
  std::uint16_t port = 0;  // with kPort (0 = COM1)
  int descriptor = -1;     // with kDescriptor
  friend bool operator==(const CallerLine&, const CallerLine&) = default;
};

// The longest name the program keeps: the user record's name field.
inline constexpr std::size_t kCallerNameMax = 36;

struct Caller {
  std::string name;            // as the board wrote it, at most kCallerNameMax characters
  bool ansi = false;           // colour sequences go to the caller
  std::uint16_t lineRate = 0;  // bit/s; set on the port only with /X
  // The caller's previous call; none when the board's file holds no date
  // at all (a caller is then on a first visit, as with a last call of 0).
  std::optional<dovian::EpochSeconds> lastCall;
  CallerLine line;
  friend bool operator==(const Caller&, const Caller&) = default;
};

// The caller an Opus or Maximus user record describes: its name, the ANSI
// bit of its flags, its line rate and its last call, on the configured line.
Caller CallerOfUserRecord(const dovian::UserRecord& record);

}  // namespace tembrel
