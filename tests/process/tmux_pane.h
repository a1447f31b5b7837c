// A real terminal for the process tests: a pane of a tmux server of the
// test's own, in a UTF-8 locale, whose screen the test reads the way a
// person at it would see it, and into which it types keys.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {

// `text` without the spaces at its end, as tmux shows a line.
inline std::string TrimEnd(std::string_view text) {
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

class TmuxPane {
 public:
  // tmux at `tmux`, its socket in `work`. Nothing runs until Start.
  TmuxPane(std::string tmux, std::filesystem::path work)
      : tmux_(std::move(tmux)), work_(std::move(work)) {}
  ~TmuxPane() {
    if (started_) Run({"kill-server"});
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Starts `command` (run by sh) in a pane of `columns` x `rows`.
  bool Start(const std::string& command, int columns, int rows) {
    started_ = true;
    return Run({"new-session", "-d", "-s", kSession, "-x", std::to_string(columns), "-y",
                std::to_string(rows), "sh", "-c", command})
        .has_value();
  }

  // Types `key` (a tmux key name, such as "Enter", or text).
  bool SendKeys(const std::string& key) {
    return Run({"send-keys", "-t", kSession, key}).has_value();
  }

  // The pane as a person sees it, with the lines scrolled off the top;
  // `escapes`: with the colour sequences too.
  std::string Screen(bool escapes = false) {
    std::vector<std::string> arguments = {"capture-pane", "-p", "-J", "-S", "-", "-t", kSession};
    if (escapes) arguments.push_back("-e");
    return Run(std::move(arguments)).value_or("");
  }

  // The pane's line with the cursor on it.
  std::string CursorLine() {
    const std::optional<std::string> at =
        Run({"display-message", "-p", "-t", kSession, "#{cursor_y}"});
    const std::optional<std::string> visible = Run({"capture-pane", "-p", "-t", kSession});
    if (!at || !visible) return {};
    int row = std::atoi(at->c_str());
    std::size_t start = 0;
    while (row-- > 0 && start != std::string::npos) {
      start = visible->find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return TrimEnd(visible->substr(start, visible->find('\n', start) - start));
  }

  // Runs tmux on the test's own server with `arguments`; its output, or
  // nothing when it failed.
  std::optional<std::string> Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"-S", (work_ / "tmux.socket").string(), "-f", "/dev/null"});
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    // A person's shell: a UTF-8 terminal, and no FOSSIL driver configured.
    Launch launch{tmux_,
                  std::move(arguments),
                  work_,
                  {{"FOSSIL", std::nullopt},
                   {"LANG", "C.UTF-8"},
                   {"LC_ALL", std::nullopt},
                   {"TERM", "xterm-256color"},
                   {"TMUX", std::nullopt}}};
    launch.descriptors = {{0, null.get()}, {1, writeEnd.get()}, {2, writeEnd.get()}};
    Process process(launch);
    writeEnd.Reset();
    Channel output(std::move(readEnd), true);
    output.WaitForEnd();
    if (!ExitedWith(process.Wait(), 0)) return std::nullopt;
    return output.Received();
  }

 private:
  static constexpr const char* kSession = "door";

  std::string tmux_;
  std::filesystem::path work_;
  bool started_ = false;
};

// What answering the door's prompts on a pane came to.
struct Answered {
  std::string screen;  // the pane once the run was over
  int pagesGoneOn = 0;
  bool ended = false;  // false: the guard's deadline came first
};

// Answers each of the door's prompts once, the way a person would: Enter
// at the date prompt, "y" at every "More", Enter at "Press Enter"; until
// `over` says so of the screen. A prompt is answered when the cursor stands
// behind it, and once: again only when the line or the number of lines on
// the screen changed.
inline Answered AnswerPrompts(TmuxPane& pane,
                              const std::function<bool(const std::string& screen)>& over) {
  Answered result;
  std::string answered;
  int answeredRow = -1;
  const auto deadline = Clock::now() + kGuard;
  while (!over(result.screen = pane.Screen())) {
    if (Clock::now() >= deadline) return result;
    const std::string line = pane.CursorLine();
    const int rows = Occurrences(result.screen, "\n");
    const bool fresh = line != answered || rows != answeredRow;
    std::optional<std::string> key;
    if (line.ends_with(TrimEnd(kDatePrompt)) || line.ends_with(kPressEnter)) key = "Enter";
    if (line.ends_with(TrimEnd(kMorePrompt))) key = "y";
    if (key && fresh) {
      if (!pane.SendKeys(*key)) return result;
      answered = line;
      answeredRow = rows;
      if (*key == "y") ++result.pagesGoneOn;
    }
    std::this_thread::sleep_for(50ms);
  }
  result.ended = true;
  return result;
}

// The same, until `endMark` is on the screen.
inline Answered AnswerPrompts(TmuxPane& pane, const std::string& endMark) {
  return AnswerPrompts(
      pane, [&](const std::string& screen) { return screen.find(endMark) != std::string::npos; });
}

// Waits until `text` is on the pane's screen; the screen then, or nothing
// at the guard's deadline.
inline std::optional<std::string> WaitForScreen(TmuxPane& pane, const std::string& text) {
  const auto deadline = Clock::now() + kGuard;
  for (;;) {
    std::string screen = pane.Screen();
    if (screen.find(text) != std::string::npos) return screen;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace tembrel::process_test
