#include "door/platform/posix/posix_machine.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "door/platform/posix/console/console.h"
#include "door/platform/posix/console/console_input.h"
#include "door/platform/posix/console/console_screen.h"
#include "door/platform/posix/console/keyboard.h"
#include "door/platform/posix/console/terminal_mode.h"
#include "door/platform/posix/lines/descriptor_kind.h"
#include "door/platform/posix/lines/fossil_config.h"
#include "door/platform/posix/lines/fossil_lines.h"
#include "door/platform/posix/system/event_wait.h"
#include "door/platform/posix/system/files.h"
#include "door/platform/posix/system/process.h"
#include "door/platform/posix/system/restore_record.h"
#include "door/platform/posix/system/signals.h"
#include "door/platform/posix/system/standard_error.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/timer.h"

namespace dovian::platform::posix {
namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;

// The status of output that nothing takes, the runtime's I/O error 195.
constexpr int kStuckOutputStatus = 195;

// How long the end of the run waits for a stalled screen.
constexpr std::chrono::milliseconds kScreenFlushLimit{1000};
// The end of the run hands the caller's line the bytes of the last writes,
// which count as sent, as long as the line takes them: it gives up once the
// line has taken nothing for as long as the library lets stuck output
// stand (a line stuck that long already has, and ends at once).
constexpr std::chrono::milliseconds kLineFlushLimit{300'000};

// The FOSSIL configuration, read from the environment here and nowhere
// else. Unset: every port is the local line. Malformed: said on stderr, and
// then no port answers, so the door ends with its own "Fossil Problem".
std::optional<FossilConfig> ReadFossilConfig(StandardError& errors) {
  FossilConfig config;
  const char* value = std::getenv("FOSSIL");
  if (value == nullptr) return config;
  std::string problem;
  if (!ParseFossilConfig(value, config, problem)) {
    errors.WriteLine("FOSSIL=" + std::string(value) + ": " + problem +
                     "; no FOSSIL port will answer.");
    return std::nullopt;
  }
  // A board (or a wrapper script) may hand the caller's socket down as
  // standard input or output and again under another number: the console
  // is the line then as much as with fd:0.
  for (auto& [port, line] : config.ports) {
    const bool descriptorLine = line.kind == LineKind::kFd || line.kind == LineKind::kTelnet;
    line.console = descriptorLine && IsConsoleFile(line.fd);
    if (line.console) config.consoleIsLine = true;
  }
  return config;
}

class RealMachine final : public PosixMachine {
 public:
  RealMachine()
      // Asked at each line, so that a line bound later is known too.
      : standardError_(MakePosixStandardError(
            [this] { return lines_ != nullptr && lines_->ReachesCaller(kStderr); })),
        config_(ReadFossilConfig(*standardError_)),
        consoleIsLine_(config_ && config_->consoleIsLine),
        // The signal handlers are in place before the terminal changes.
        rawTerminal_((InstallSignalHandling(), EnterRawMode(kStdin) >= 0)),
        // The keyboard until a line on the console is made (fossil_lines.cpp).
        input_(kStdin, rawTerminal_, false),
        keyboard_(input_),
        // A write that waits for a stalled screen still hears the board's
        // hang-up (hangUp_ is made later, and only used then).
        screen_(kStdout, ShowsUtf8(), &hangUp_, [this] { return hangUp_.Signalled(); }),
        console_(MakePosixConsole(screen_, input_, keyboard_)),
        fossil_(MakeFossilLines(
            config_ ? &*config_ : nullptr, consoleIsLine_ ? nullptr : &screen_,
            [this] { return hangUp_.Signalled(); },
            [this](const std::string& text) { standardError_->WriteLine(text); },
            [this] { screen_.ShowUtf8(); }, [this] { input_.BecomeLine(); })),
        timer_(MakePosixTimer({&keyboard_, &screen_, &hangUp_, fossil_.get()})),
        events_(
            MakePosixEventWait({.always = {fossil_.get(), &screen_, &hangUp_},
                                .keyboard = &keyboard_,
                                .keyWaiting = [this] { return keyboard_.KeyWaiting(); },
                                .port = [this](std::uint16_t port) { return fossil_->Look(port); },
                                .hungUp = [this] { return hangUp_.Signalled(); }})),
        files_(MakePosixFileSystem()),
        process_(MakePosixProcess([this] {
          fossil_->Flush(kLineFlushLimit);
          screen_.Flush(kScreenFlushLimit);
        })),
        machine_{*fossil_,  keyboard_,       *timer_,   *files_,
                 *console_, *standardError_, *process_, *events_} {
    lines_ = fossil_.get();
    // A screen that is the caller's and takes nothing ends the run as a
    // line that takes nothing does; its report cannot go to that screen.
    if (consoleIsLine_) screen_.MarkCallers();
    screen_.WhenCallersScreenIsStuck([this] {
      standardError_->WriteLine(
          "The screen has taken nothing for 300 seconds; the run ends with 195.");
      process_->Exit(kStuckOutputStatus);
    });
  }

  ~RealMachine() override { RestoreAll(); }

  RealMachine(const RealMachine&) = delete;
  RealMachine& operator=(const RealMachine&) = delete;

  Machine& machine() override { return machine_; }

 private:
  // The console is the caller's line: its bytes are the caller's, unchanged.
  bool ShowsUtf8() const {
    return !consoleIsLine_ && sys::isatty(kStdout) != 0 &&
           LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  }

  // The lines, once made: before that no line leads to a caller.
  FossilLines* lines_ = nullptr;
  // Early: every part after it may have something to say.
  std::unique_ptr<StandardError> standardError_;
  std::optional<FossilConfig> config_;
  bool consoleIsLine_;
  bool rawTerminal_;
  ConsoleInput input_;
  PosixKeyboard keyboard_;
  LocalScreen screen_;
  // After the signal handling is installed (SIGHUP is blocked by then).
  HangUpWatch hangUp_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<FossilLines> fossil_;
  std::unique_ptr<Timer> timer_;
  std::unique_ptr<EventWait> events_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Process> process_;
  Machine machine_;
};

}  // namespace

std::unique_ptr<PosixMachine> StartPosixMachine() {
  return std::make_unique<RealMachine>();
}

}  // namespace dovian::platform::posix
