#!/bin/sh
# Tembrel as a door of Mystic on Linux.
#
# Mystic runs with the caller's telnet socket as its standard input and
# output, and the door inherits them; it writes DOOR.SYS and door32.sys for
# the caller (LF ends) in the drop-file directory (%P) and starts this
# script with it. door32.sys says comm type 2, handle 0: the door takes its
# standard input as the caller's telnet socket, reads the telnet protocol
# itself and leaves its console alone. The menu entry is in door-config.txt
# beside this script.
#
#   tembrel-door.sh DROP_FILE_DIRECTORY
#
# The door's options:
#   /D  the caller from DOOR.SYS in the current directory (Mystic's line 43
#       is 00/00/00, so its line 17, the last call, is read);
#   /Y  two-digit years of this century;
#   /R  the door's own record: the last call says nothing of what the caller
#       saw in this door, and a caller who calls twice a day would be shown
#       today's files or nothing;
#   /U  Mystic hands the door the raw socket and converts nothing, so the
#       door sends UTF-8 itself for callers on UTF-8 terminals (telnet in a
#       terminal of today). Leave /U out where the board's callers use code
#       page 437 terminals (SyncTERM, NetRunner), or set up two menu entries,
#       with and without it.

# Where the list (written by make-list) and the shared log are. FILES.REC,
# the record, goes beside the list.
list=${TEMBREL_LIST:-/srv/bbs/FILES.LST}
log=${TEMBREL_LOG:-/srv/bbs/TEMBREL.LOG}

# A board that passes no directory must not leave the door reading some other
# call's drop files where the board happens to be.
cd "${1:?usage: tembrel-door.sh DROP_FILE_DIRECTORY}" || exit 1
exec tembrel "$list" "$log" /D /Y /R /U
