/*
 * Tests how the status that holds an error code works together with the runtime's pending I/O
 * result. A folding call clears the pending result and moves it into the status, unless a code is
 * already there, which then wins. Taking a code returns it and resets the status to zero, while a
 * plain Set overwrites what was there.
 */
#include "door/error_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "door/runtime/text_runtime.h"
#include "tests/sim/sim_machine.h"

namespace dovian {
namespace {

class ErrorStatusTest : public ::testing::Test {
 protected:
  sim::SimMachine m;
  runtime::TextRuntime runtime{m.files, m.console, m.process};
  ErrorStatus errors{runtime};
};

TEST_F(ErrorStatusTest, TakeAndFoldRules) {
  struct Case {
    const char* what;
    std::int16_t status;    // ErrorStatus before
    std::uint16_t pending;  // pending I/O result before
    std::function<std::int16_t(ErrorStatus&)> op;
    std::int16_t answer;
    std::int16_t statusAfter;
    std::uint16_t pendingAfter;
  };
  // The two takers return a code of their own. The operations after them return nothing, so their
  // wrappers answer a fixed 0.
  const auto takeIo = [](ErrorStatus& e) { return e.TakeIoError(); };
  const auto take = [](ErrorStatus& e) { return e.TakeError(); };
  const auto note = [](ErrorStatus& e) {
    e.NoteIoError();
    return std::int16_t{0};
  };
  const auto ifClear191 = [](ErrorStatus& e) {
    e.SetErrorIfClear(ErrNoCarrier);
    return std::int16_t{0};
  };
  const auto set192 = [](ErrorStatus& e) {
    e.Set(ErrCarrierLost);
    return std::int16_t{0};
  };
  // The same start, 193 with a pending 2, separates the takers: both answer 193, but TakeIoError
  // discards the 2 and TakeError leaves it pending.
  const Case cases[] = {
      {"TakeIoError folds a pending result", 0, 2, takeIo, 2, 0, 0},
      {"TakeIoError: the earlier library error wins, the result is lost", 193, 2, takeIo, 193, 0,
       0},
      {"TakeIoError with nothing anywhere", 0, 0, takeIo, 0, 0, 0},
      {"TakeIoError with only a library error", 191, 0, takeIo, 191, 0, 0},
      {"NoteIoError folds and keeps the code", 0, 5, note, 0, 5, 0},
      {"NoteIoError drops a later result", 5, 2, note, 0, 5, 0},
      {"NoteIoError with nothing pending", 0, 0, note, 0, 0, 0},
      {"SetErrorIfClear keeps an earlier code", 190, 0, ifClear191, 0, 190, 0},
      {"SetErrorIfClear sets a clear status", 0, 0, ifClear191, 0, 191, 0},
      {"SetErrorIfClear leaves the pending result", 0, 2, ifClear191, 0, 191, 2},
      {"TakeError answers and clears, the pending result stays", 193, 2, take, 193, 0, 2},
      {"TakeError with nothing", 0, 0, take, 0, 0, 0},
      {"an outright assignment replaces an earlier code", 190, 0, set192, 0, 192, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.Set(c.status);
    // Empties what the previous row left, such as the 2 that SetErrorIfClear keeps pending, before
    // this row's result is set.
    runtime.TakeIoResult();
    runtime.SetIoResult(c.pending);
    EXPECT_EQ(c.op(errors), c.answer);
    EXPECT_EQ(errors.Value(), c.statusAfter);
    EXPECT_EQ(runtime.PendingIoResult(), c.pendingAfter);
  }
}

TEST_F(ErrorStatusTest, ATakenCodeIsGoneForTheNextTake) {
  runtime.SetIoResult(platform::kFileNotFound);
  EXPECT_EQ(errors.TakeIoError(), 2);
  EXPECT_EQ(errors.TakeIoError(), 0);

  errors.Set(ErrInputTimeout);
  EXPECT_EQ(errors.TakeError(), ErrInputTimeout);
  EXPECT_EQ(errors.TakeError(), 0);
}

TEST_F(ErrorStatusTest, TheFirstOfTwoFoldedFailuresStays) {
  runtime.SetIoResult(platform::kAccessDenied);
  errors.NoteIoError();
  runtime.SetIoResult(platform::kFileNotFound);
  errors.NoteIoError();
  EXPECT_EQ(errors.Value(), 5);
  // The second failure was dropped but still cleared, so it can't surface in a later take.
  EXPECT_EQ(runtime.PendingIoResult(), 0);
  EXPECT_EQ(errors.TakeIoError(), 5);
}

}  // namespace
}  // namespace dovian
