// The program's top level: reads the command line, finds the caller, opens
// the line, runs the dialogue, the scan and the summary, and ends the program
// with an exit status the board can test.
#pragma once

#include <span>
#include <string>

#include "door/door.h"

namespace tembrel {

// Runs the whole program for one caller after the library's start-up.
// Never returns: every path ends the program through the machine's exit.
[[noreturn]] void RunLister(dovian::Door& door, std::span<const std::string> arguments);

}  // namespace tembrel
