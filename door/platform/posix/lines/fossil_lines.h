// The FOSSIL driver of the real machine: each port number leads to a line
// (line.h), and the driver functions the library uses are answered from it
// as an INT 14h driver answers them.
//
//   00h set rate        the line's rate; AX: the status word
//   02h receive, wait   the next byte; waits while the carrier holds (only
//                       the local line, which never receives, answers 0 at once)
//   03h status          4000h output empty, 2000h room in the output buffer,
//                       0100h input waiting, 0080h carrier, 0008h always
//   04h initialise      1954h when the line opens; otherwise 0 and one line
//                       on stderr saying why. A line that opens without a
//                       carrier (found at the status call that follows),
//                       and a port FOSSIL does not list while it is set,
//                       get one such line too: the door then runs on the
//                       local line, which the sysop should hear about
//   05h de-initialise   nothing: the line stays as it is
//   06h DTR             raise (1) or lower (0)
//   09h, 0Ah purge      output, input
//   0Bh transmit        AX 1: taken into the output buffer; 0: it is full
//   0Fh flow control    the line's flow control
//   10h break checks    nothing to check: there is no Ctrl-C flag here
//   13h local write     the byte on the local screen, unless the console is the
//                       line; the echo of a line with a carrier may be dropped
//                       when the screen has fallen far behind (console_screen.h)
// A port with no driver ("none", or every port when the configuration is
// malformed) answers 0 to everything. SIGHUP takes every carrier away; on
// the local line, which has none, it brings one.
// A port asked for UTF-8 (SendUtf8) has its line convert; when that port is
// the local line, or a line is the console itself, the console is the
// caller's only way and is told to write UTF-8 too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "door/platform/fossil_driver.h"
#include "door/platform/posix/console/console_screen.h"
#include "door/platform/posix/lines/fossil_config.h"
#include "door/platform/posix/lines/line.h"
#include "door/platform/posix/system/event_wait.h"
#include "door/platform/posix/system/input_watch.h"

namespace dovian::platform::posix {

class FossilLines final : public FossilDriver, public InputWatch {
 public:
  struct Parts {
    // The listed ports, as FOSSIL names their lines. Each line is made
    // when its port is first used, so that a list of thousands of ports
    // costs only the one the door opens.
    std::map<std::uint16_t, ListedLine> listed;
    // FOSSIL is set: an unlisted port is a mistake to report.
    bool fossilGiven = false;
    // The line of every port not listed; null: no driver answers there.
    std::unique_ptr<Line> unlisted;
    // Where function 13h writes; null when the console is the line.
    LocalScreen* localScreen = nullptr;
    // Whether the board has hung every line up (SIGHUP).
    std::function<bool()> hungUp;
    // Says why a line could not be opened (one line, no line end).
    std::function<void(const std::string&)> report;
    // Some line is the process's own standard input or output.
    bool consoleIsLine = false;
    // Makes the console write UTF-8.
    std::function<void()> consoleShowsUtf8;
    // Drops the console keyboard: a line bound later turned out to be the
    // console itself.
    std::function<void()> dropConsole;
  };

  explicit FossilLines(Parts parts);

  std::uint16_t Call(FossilFunction function, std::uint8_t argument, std::uint16_t port) override;
  // The line's run (Line::TransmitRun) when the status shows the carrier,
  // the local echo of what it took in one piece. Nothing in a run can take
  // the carrier away: the line and the board's hang-up are looked at only
  // by the waits and the pushes, and a run pushes nothing.
  RunSent TransmitRun(std::span<const std::uint8_t> bytes, bool echo, std::uint16_t port) override;
  void SendUtf8(std::uint16_t port) override;
  bool BindTelnet(std::uint16_t port, int fd, std::string& why) override;

  // The door's waits look after every line (input_watch.h).
  bool InputBuffered() override;
  void Push() override;
  void Watch(std::vector<pollfd>& fds, WaitKind kind) override;
  void Seen(const pollfd& fd) override;
  std::optional<std::chrono::steady_clock::time_point> WakeAt() override;

  // At the end of the run: hands the lines what they still hold, waiting
  // while they take it, until every line is empty or hung up, or has taken
  // nothing for `stuckLimit`.
  void Flush(std::chrono::milliseconds stuckLimit);

  // One port as a wait sees it (event_wait.h): the status the driver would
  // answer, SIGHUP included, and how long its output has stood still. A
  // port where no driver answers has no carrier, no input and room.
  PortView Look(std::uint16_t port);

  // Whether `fd` leads to a caller: the same open file as a descriptor
  // FOSSIL lists as a line, or as the console when the console is a line.
  bool ReachesCaller(int fd) const;

 private:
  Line* LineOf(std::uint16_t port);
  std::uint16_t StatusWord(Line& line);
  // The answer to function 03h.
  std::uint16_t PortStatus(Line& line, std::uint16_t port);
  std::uint8_t ReceiveWaiting(Line& line);
  std::uint16_t Initialise(Line& line, std::uint16_t port);
  // The first status after the port's initialise: without a carrier the
  // door falls back to the local line, and the sysop is told why; so he is
  // of a descriptor that cannot be a caller's line.
  void ReportMissingCarrier(std::uint16_t port, std::uint16_t status);
  void ReportOnce(std::uint16_t port, const std::string& text);
  // "only ports 0, 3" for a report, at most a few of them named.
  std::string ListedPorts() const;

  Parts parts_;
  // The lines made so far; a null line is a port where no driver answers.
  std::map<std::uint16_t, std::unique_ptr<Line>> ports_;
  // The port last asked for and its line: a page's calls all go to one
  // port, and each would otherwise look it up twice. Forgotten when a
  // port is bound anew.
  std::optional<std::uint16_t> lastPort_;
  Line* lastLine_ = nullptr;
  std::map<const Line*, bool> reported_;
  std::map<std::uint16_t, bool> carrierUnchecked_;
  std::map<std::uint16_t, bool> portReported_;
};

// The lines `config` describes, every unlisted port being the local line.
// `config` null (a malformed FOSSIL value): no port answers.
// `consoleShowsUtf8` makes the console write UTF-8 where /U asks for it;
// `dropConsole` drops the console keyboard when a bound line is the console.
std::unique_ptr<FossilLines> MakeFossilLines(const FossilConfig* config, LocalScreen* localScreen,
                                             std::function<bool()> hungUp,
                                             std::function<void(const std::string&)> report,
                                             std::function<void()> consoleShowsUtf8,
                                             std::function<void()> dropConsole);

}  // namespace dovian::platform::posix
