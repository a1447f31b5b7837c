// The line editor of the remote input device fed arbitrary caller bytes.
// Input: flags, maximum line length and statement pattern (one byte each,
// see line_editor_run.h), then the bytes the caller sends.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/line_editor_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const fuzz::LineEditorScript script = fuzz::ReadScript(input);
  fuzz::RunLineEditor(script, input.Rest());
  return 0;
}
