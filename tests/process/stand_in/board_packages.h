// The board packages of today as the stand-in plays them: each one's drop
// files, command line, way of handing the caller to the door and hang-up,
// as their public sources describe them. `wrapper` is the recipe's script
// the package runs as the door.
#pragma once

#include <filesystem>

#include "tests/process/stand_in/board_stand_in.h"

namespace tembrel::process_test {

// The recipes' scripts in the source tree: examples/boards/<package>/.
inline std::filesystem::path RecipeWrapper(const std::string& package) {
  return kSourceDir / "examples" / "boards" / package / "tembrel-door.sh";
}

// ENiGMA½, a door with `io: stdio` and the default `encoding: cp437`.
BoardPackage EnigmaPackage(const std::filesystem::path& wrapper);
// Mystic 1.10 on Linux: the door inherits the board's standard I/O, the
// caller's socket.
BoardPackage MysticPackage(const std::filesystem::path& wrapper);
// Synchronet 3.2x, a native door with its I/O method "standard".
BoardPackage SynchronetPackage(const std::filesystem::path& wrapper);
// The same door with the I/O method "socket": a duplicate of the caller's
// socket, named in DOOR32.SYS.
BoardPackage SynchronetSocketPackage(const std::filesystem::path& wrapper);
// WWIV 5 on Unix, a door with its STDIO flag: on a pty the board relays.
BoardPackage Wwiv5Package(const std::filesystem::path& wrapper);
// MaximusNG, a door of the type xtern_door32: the socket named in
// door32.sys.
BoardPackage MaximusNgPackage(const std::filesystem::path& wrapper);

}  // namespace tembrel::process_test
