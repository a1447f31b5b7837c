#include "door/activity_log.h"

#include <cstddef>
#include <string>

#include "door/date_time.h"
#include "door/platform/files.h"
#include "door/runtime/text_device.h"

namespace dovian {
namespace {

constexpr std::size_t kLogNameMax = 255;
constexpr std::size_t kTagMax = 39;
constexpr std::size_t kTextMax = 255;
constexpr std::size_t kLineMax = 80;

}  // namespace

void WriteLog(runtime::TextRuntime& runtime, ErrorStatus& errors, platform::Timer& timer,
              std::string_view logName, std::string_view tag, std::string_view text,
              const Calendar& calendar) {
  using runtime::IoCheck;
  logName = logName.substr(0, kLogNameMax);
  tag = tag.substr(0, kTagMax);
  text = text.substr(0, kTextMax);

  errors.Set(0);
  const DateTime now = GetNow(timer);
  std::string line = "  " + calendar.LogTimestamp(now) + " ";
  line += text;
  if (line.size() > kLineMax) line.resize(kLineMax);
  if (!tag.empty()) line[0] = tag[0];

  const std::string name(logName);
  runtime::TextDevice log;
  // The line goes on a line of its own: a piece that a failed write (this
  // door's or another's, past the lock or without one) left without its
  // line end stays as it is, and this line is not glued to it.
  runtime.OpenTextAppend(log, name, runtime::AppendStart::kOwnLine, IoCheck::kOff);
  errors.NoteIoError();
  if (errors.Value() == platform::kFileNotFound) {
    errors.Set(0);
    runtime.CreateNewText(log, name, IoCheck::kOff);
    // Another node's door may have made the log in the moment between: its
    // line stays, and this one goes after it.
    if (runtime.PendingIoResult() == platform::kFileExists) {
      runtime.TakeIoResult();
      runtime.OpenTextAppend(log, name, runtime::AppendStart::kOwnLine, IoCheck::kOff);
    }
    errors.NoteIoError();
  }
  if (errors.Value() > 0) return;

  runtime.WriteLine(log, line, IoCheck::kOff);
  errors.NoteIoError();
  // Closed even after a failed write: the handle must not stay open, and a
  // text file's buffered bytes only reach the disk here.
  runtime.Close(log, IoCheck::kOff);
  errors.NoteIoError();
}

}  // namespace dovian
