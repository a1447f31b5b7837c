#include "lister/command_line.h"

#include <array>
#include <cstdint>

#include "door/platform/ascii.h"
#include "door/whole_number.h"

namespace tembrel {
namespace {

using dovian::platform::UpperAscii;

// The text of the usage screen; an empty entry is an empty line.
constexpr std::array<std::string_view, 23> kUsageLines = {
    "Tembrel 1.01  -  Use with Ulvara 2.12 - 2.13 and Opus or Maximus",
    // The line under the title says in one sentence what the door is for,
    // so a sysop who finds it in a directory knows what it does.
    "  Shows the caller the files that are new since the last Log-In.",
    "",
    "  Tembrel <FileList> <LogFile> [<PrmFile>] [<Flags>]",
    "  Tembrel <FileList> <LogFile> <SystemPath> [<port>] [<task>] [<Flags>]",
    "",
    "     <FileList>   : Ulvara 2.12 generated filelist.",
    "     <LogFile>    : Opus compatible logfile.",
    "     <PrmFile>    : Opus 1.10 Prmfile.",
    "     <SystemPath> : Path to Lastuser file.",
    "",
    "     <Flags> : One or more of the following seperated by spaces",
    "",
    "        /E : Skip 'Press enter' option before exiting.",
    "        /O : Opus 1.03 mode",
    "        /M : Maximus 1.02 mode",
    "        /T : Use Lastus??.Tmp instead of LastUs??.Dat",
    "        /X : X00 compatibility mode.",
    // The options of the boards of today, one line each like the old ones.
    "        /Y : Two-digit years 00-79 are 2000-2079.",
    "        /D : Read the caller from DOOR.SYS and door32.sys.",
    "        /R : Remember what each caller has seen (<FileList>.REC)",
    "        /U : The caller's terminal is UTF-8.",
    "",
};

// The arguments with which a sysop asks for the usage text.
constexpr std::array<std::string_view, 3> kHelpArguments = {"--help", "-h", "/?"};

// The argument read as a whole number, taken as 16-bit unsigned; false when
// it does not read.
bool ReadUnsigned16(std::string_view text, std::uint16_t& value) {
  std::int32_t number = 0;
  if (!dovian::ReadWholeNumber(text, number)) return false;
  value = static_cast<std::uint16_t>(number);
  return true;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

bool AsksForUsage(std::span<const std::string> arguments) {
  if (arguments.empty()) return true;
  if (arguments.size() != 1) return false;
  for (const std::string_view help : kHelpArguments) {
    if (arguments[0] == help) return true;
  }
  return false;
}

void WriteUsage(dovian::runtime::TextRuntime& runtime) {
  for (const std::string_view line : kUsageLines) runtime.WriteLine(runtime.Output(), line);
}

UsageForm ReadArguments(std::span<const std::string> arguments, ListerState& state) {
  state.listFileName = CutText(arguments[0], kFileNameMax);
  // A missing log argument is an empty name, as the board's DOS gave it.
  state.logFileName = arguments.size() > 1 ? CutText(arguments[1], kFileNameMax) : std::string();
  state.prmOrPath = "BBS";
  state.task = 0;
  state.port = 0;
  state.systemPath.clear();
  state.flags.clear();

  if (arguments.size() >= 3) {
    state.flags = CutText(UpperAscii(arguments[2]), kFlagsMax);
    if (state.flags.empty() || state.flags.front() != '/') {
      state.prmOrPath = CutText(state.flags, kFileNameMax);
      state.flags.clear();
    }
    for (std::size_t i = 3; i < arguments.size(); ++i) {
      state.flags = CutText(state.flags + UpperAscii(arguments[i]), kFlagsMax);
    }
  }

  // Options may stand anywhere in the joined flags, glued together or not.
  if (Contains(state.flags, "/T")) state.useTmp = true;
  if (Contains(state.flags, "/X")) state.rateFromCaller = true;
  if (Contains(state.flags, "/E")) state.skipEnterWait = true;
  if (Contains(state.flags, "/O")) state.readerMode = ReaderMode::kOpus103;
  if (Contains(state.flags, "/M")) state.readerMode = ReaderMode::kMaximus102;
  // After /O and /M, so that it wins: a board that writes DOOR.SYS wants it read.
  if (Contains(state.flags, "/D")) state.readerMode = ReaderMode::kDoorSys;
  if (Contains(state.flags, "/R")) state.useRecord = true;
  if (Contains(state.flags, "/U")) state.utf8Caller = true;

  if (state.prmOrPath.empty() || state.prmOrPath.back() != '\\') return UsageForm::kParameterFile;

  state.systemPath = CutText(state.prmOrPath, kSystemPathMax);
  std::uint16_t number = 0;
  if (arguments.size() >= 4 && ReadUnsigned16(arguments[3], number) && number < 16) {
    state.port = number;
  }
  if (arguments.size() >= 5 && ReadUnsigned16(arguments[4], number) && number < 10) {
    state.task = static_cast<std::uint8_t>(number);
  }
  return UsageForm::kSystemPath;
}

dovian::YearRule ChosenYearRule(std::string_view flags) {
  return Contains(flags, "/Y") ? dovian::YearRule::kCenturyWindow
                               : dovian::YearRule::kNineteenHundreds;
}

std::string PrmFileName(std::string_view prmOrPath) {
  std::string name(prmOrPath);
  if (!Contains(name, ".")) name += ".PRM";
  return CutText(name, kFileNameMax);
}

std::string UserFileName(const ListerState& state) {
  if (state.readerMode == ReaderMode::kDoorSys) return "DOOR.SYS";
  if (state.readerMode != ReaderMode::kOpus110) {
    std::string name = "LastUser.BBS";
    if (state.task >= 1 && state.task <= 9) name[7] = static_cast<char>('0' + state.task);
    return name;
  }
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string name = "LastUs";
  name += kHexDigits[state.task >> 4];
  name += kHexDigits[state.task & 0x0F];
  name += state.useTmp ? ".TMP" : ".DAT";
  return name;
}

}  // namespace tembrel
