// The Opus 1.10 parameter-file reader over arbitrary bytes as the file: any
// size, any header, any offset table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/prm_file.h"
#include "fuzz/fuzz_input.h"
#include "tests/sim/sim_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::SimMachine m;
  m.files.PutFile("BBS.PRM", std::span<const std::uint8_t>(data, size));
  dovian::Door door(m.Machine());

  dovian::PrmImage image;
  dovian::ReadPrmFile(door.runtime, door.errors, "BBS.PRM", image);
  const std::int16_t error = door.errors.TakeIoError();

  fuzz::Require(m.files.OpenFiles() == 0, "the parameter file is closed on every path");
  for (const std::string& text : image.texts) {
    fuzz::Require(text.size() <= dovian::kPrmTextMax, "a text keeps to its 64 characters");
  }
  if (size > dovian::kPrmMaxFileSize) {
    fuzz::Require(error == dovian::ErrPrmTooLarge, "a file over 8192 bytes is too large");
    fuzz::Require(image.Task() == 0 && image.Port() == 0, "a file too large is not read");
  } else if (size > 0 && data[0] != dovian::kPrmControlVersion && error == dovian::ErrPrmVersion) {
    fuzz::Require(image.SystemPath().empty(), "a file of another version gives no texts");
  }
  if (size <= dovian::kPrmMaxFileSize && size > 0 && data[0] == dovian::kPrmControlVersion) {
    // A file cut short reads as if zero bytes followed it.
    fuzz::Require(error == 0, "a file of the right version and size reads");
    fuzz::Require(image.Task() == (size > 1 ? data[1] : 0), "the task is header byte 1");
    // Every text comes from the file's own text area, never from beyond it.
    const std::string_view textArea =
        size > 624 ? std::string_view(reinterpret_cast<const char*>(data) + 624, size - 624)
                   : std::string_view();
    for (const std::string& text : image.texts) {
      fuzz::Require(text.empty() || textArea.find(text) != std::string_view::npos,
                    "a text is bytes of the file's text area");
    }
  }
  return 0;
}
