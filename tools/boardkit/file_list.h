// The builder's file lists are the ones make-list writes: the list writer
// (tools/listkit/file_list.h) on the door's own layout of the list
// (lister/file_list_layout.h), offered here beside the board's other files.
#pragma once

#include "lister/file_list_layout.h"
#include "tools/listkit/file_list.h"

namespace boardkit {

using listkit::DayFirstDate;
using listkit::EntryLine;
using listkit::FileList;
using listkit::MonthFirstDate;
using listkit::SizeColumn;
using listkit::TitleLine;
using tembrel::FinalLine;
using tembrel::HeaderLine;

}  // namespace boardkit
