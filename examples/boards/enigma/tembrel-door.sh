#!/bin/sh
# Tembrel as a local door of ENiGMA½ (the abracadabra module), io: stdio.
#
# ENiGMA½ writes the drop file in a directory of the node's and starts this
# script with its path ({dropFilePath}); the door runs on the board's pty,
# the board being the telnet server, and the board turns the door's code
# page 437 (the door's `encoding`, cp437 by default) into what the caller's
# terminal shows. The door's entry is in door-config.txt beside this script.
#
#   tembrel-door.sh DROP_FILE_PATH [NODE]
#
# The door's options:
#   /D  the caller from DOOR.SYS in the current directory;
#   /Y  two-digit years of this century;
#   /R  the door's own record: ENiGMA½'s line 43 is always 07/07/90 and its
#       line 17 today, so without it every caller is shown every file since
#       1990 at every call;
#   no /U: the board converts for the caller (encoding: cp437), and a second
#       conversion would garble every box and accented letter.
# ENiGMA½'s socket mode would have the door connect out to a port of the
# board's, which this door does not do: use io: stdio.
#
# The board's pty is the door's console. FOSSIL is left unset: every port is
# then the local line, that console, so the door reaches the caller whatever
# port DOOR.SYS names on its line 1 (COM1:, or COM0:, the board's own
# keyboard). door32.sys names no socket (-1).

# Where the list (written by make-list) and the shared log are. FILES.REC,
# the record, goes beside the list.
list=${TEMBREL_LIST:-/srv/bbs/FILES.LST}
log=${TEMBREL_LOG:-/srv/bbs/TEMBREL.LOG}

# The door's lines for the sysop (a log line not written, a record line it
# cannot read): beside the log unless set, never onto the caller's pty.
errors=${TEMBREL_ERRORS:-$(dirname "$log")/tembrel.err}

# The drop file's directory; a directory given itself is taken as it is.
dir=${1:?usage: tembrel-door.sh DROP_FILE_PATH [NODE]}
[ -d "$dir" ] || dir=$(dirname -- "$dir")
cd "$dir" || exit 1
unset FOSSIL
# The console would turn code page 437 into UTF-8 under a UTF-8 locale, and
# the board converts already (encoding: cp437).
LC_ALL=C
export LC_ALL
exec tembrel "$list" "$log" /D /Y /R 2>>"$errors"
