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
# board's, which this door does not do: use io: stdio. door32.sys names no
# socket then, so the door's line is its standard input and output.

# Where the list (written by make-list) and the shared log are. FILES.REC,
# the record, goes beside the list.
list=${TEMBREL_LIST:-/srv/bbs/FILES.LST}
log=${TEMBREL_LOG:-/srv/bbs/TEMBREL.LOG}

# The drop file's directory; a directory given itself is taken as it is.
dir=${1:?usage: tembrel-door.sh DROP_FILE_PATH [NODE]}
[ -d "$dir" ] || dir=$(dirname -- "$dir")
cd "$dir" || exit 1
FOSSIL=0=stdio exec tembrel "$list" "$log" /D /Y /R
