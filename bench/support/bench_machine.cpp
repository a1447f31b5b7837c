/*
 * Joins simulated devices with the real file system and a counting console into one machine.
 */
#include "bench/support/bench_machine.h"

#include <string>

#include "door/platform/posix/system/files.h"
#include "tests/support/library_run.h"

namespace bench {

// The order of the members matters: machine_ is declared last because its initializer uses files_
// and console_.
SinkMachine::SinkMachine()
    : files_(dovian::platform::posix::MakePosixFileSystem()),
      machine_{sim_.fossil, sim_.keyboard,      sim_.timer,   *files_,
               console_,    sim_.standardError, sim_.process, sim_.events} {}

void SinkMachine::AnswerPrompts(std::size_t count) {
  sim_.keyboard.Type(std::string(count, 'Y'));
}

bool SinkMachine::Run(const std::function<void()>& body) {
  return sim::CatchExit(body).exited;
}

}  // namespace bench
