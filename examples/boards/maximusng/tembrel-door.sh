#!/bin/sh
# Tembrel for MaximusNG: a menu option of the type xtern_door32 with the
# command line
#   /srv/bbs/doors/tembrel/tembrel-door.sh %n
# %n is the node's temporary directory, where MaximusNG writes Door.Sys and
# door32.sys at every launch. Any further arguments of the option go to the
# door as its flags (/U for an option of the callers with UTF-8 terminals);
# never a path.
list=${TEMBREL_LIST:-/srv/bbs/FILES.LST}
log=${TEMBREL_LOG:-/srv/bbs/TEMBREL.LOG}

# A board that passes no directory must not leave the door reading some
# other call's drop files where the board happens to be.
cd "${1:?usage: tembrel-door.sh NODE_DIRECTORY [FLAGS]}" || exit 1
shift

# door32.sys names the caller's telnet socket (comm type 2 and its
# descriptor): the door takes its line from there, and FOSSIL has nothing to
# add.
unset FOSSIL

# Door.Sys gives the caller, with 01/01/90 as the last call at every call:
# /R keeps the day the caller last saw the whole list.
exec tembrel "$list" "$log" /D /Y /R "$@"
