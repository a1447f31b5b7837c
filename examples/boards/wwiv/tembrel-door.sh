#!/bin/sh
# Tembrel for WWIV 5 on Unix: a door entry with WWIV's STDIO flag and the
# command line
#   /srv/bbs/doors/tembrel/tembrel-door.sh %R
# WWIV runs it on a pty of 80x25 that it relays to the caller's telnet
# connection, with door.sys (%R) and door32.sys in the instance's directory.
# Any further arguments of the entry go to the door as its flags (/U for an
# entry of the callers with UTF-8 terminals); never a path.
list=${TEMBREL_LIST:-/srv/bbs/FILES.LST}
log=${TEMBREL_LOG:-/srv/bbs/TEMBREL.LOG}
# The door's lines for the sysop (a log line not written, a record line it
# cannot read): beside the log unless set.
errors=${TEMBREL_ERRORS:-$(dirname "$log")/tembrel.err}

# A board that passes no door.sys must not leave the door reading some other
# call's drop files where the board happens to be.
doorsys=${1:?usage: tembrel-door.sh DOOR_SYS_PATH [FLAGS]}
cd "$(dirname "$doorsys")" || exit 1
shift

# The pty is the door's console. With FOSSIL unset every port is the local
# line, that console, so the door reaches the caller whatever port door.sys
# names on its line 1 (COM0: or COM1:). door32.sys names no socket: WWIV
# writes comm type 0 there on Unix.
unset FOSSIL
# The console would turn code page 437 into UTF-8 under a UTF-8 locale; what
# the caller's terminal shows is for /U to say, not the board's locale.
LC_ALL=C
export LC_ALL

# door.sys gives the caller; its dates are the last-on date, which WWIV may
# already have made today: /R keeps the day the caller last saw the whole
# list. The door's lines for the sysop go to a file, never onto the pty.
exec tembrel "$list" "$log" /D /Y /R "$@" 2>>"$errors"
