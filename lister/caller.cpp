/*
 * Copies a board's user record into a fresh caller whose last call is set even when 0.
 */
#include "lister/caller.h"

namespace tembrel {

Caller CallerOfUserRecord(const dovian::UserRecord& record) {
  Caller caller;
  caller.name = record.name;
  caller.ansi = (record.userFlags & dovian::kUserFlagAnsi) != 0;
  caller.lineRate = record.lineRate;
  caller.lastCall = record.lastCall;
  return caller;
}

}  // namespace tembrel
