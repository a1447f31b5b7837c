// The command line: its two usage forms, the options, and the names of the
// parameter file and the caller's user file that follow from them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "door/runtime/text_runtime.h"
#include "door/year_rule.h"
#include "lister/lister_state.h"

namespace tembrel {

// Which usage form the arguments take.
enum class UsageForm {
  kParameterFile,  // <FileList> <LogFile> [<PrmFile>] [<Flags>]
  kSystemPath,     // <FileList> <LogFile> <SystemPath> [<port>] [<task>] [<Flags>]
};

// No argument at all, or "--help", "-h" or "/?" alone: the sysop asks what
// the door takes. Any other single argument is a file list.
bool AsksForUsage(std::span<const std::string> arguments);

// Writes the usage text, line by line, on standard output.
void WriteUsage(dovian::runtime::TextRuntime& runtime);

// Fills the names, the flags and the options of `state` from one or more
// arguments (a missing log name is empty); in the second form also the
// system path, port and task.
UsageForm ReadArguments(std::span<const std::string> arguments, ListerState& state);

// The year rule the flags choose: the century window with /Y, the boards'
// rule otherwise.
dovian::YearRule ChosenYearRule(std::string_view flags);

// The parameter file named by `prmOrPath`: ".PRM" is added when the name
// holds no ".".
std::string PrmFileName(std::string_view prmOrPath);

// The caller's user file, without a directory: 'LastUsNN.DAT' (or '.TMP')
// for Opus 1.10, "DOOR.SYS" with /D, "LastUser.BBS" or 'LastUseN.BBS'
// otherwise. In the LastUser.BBS modes the task must be 9 or less.
std::string UserFileName(const ListerState& state);

}  // namespace tembrel
