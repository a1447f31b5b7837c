#!/bin/sh
# Tembrel as a native door of Synchronet, on its I/O method "standard".
#
# Synchronet starts this script with the node directory (%n), where it has
# written DOOR.SYS and DOOR32.SYS for the caller, and runs it on a pty of
# the caller's size: it is the telnet server, converts the door's code page
# 437 to UTF-8 for a UTF-8 caller itself, and keeps what the door says on
# standard error in its log. The set-up in SCFG is in door-config.txt beside
# this script.
#
#   tembrel-door.sh NODE_DIRECTORY
#
# The door's options:
#   /D  the caller from DOOR.SYS in the current directory (line 43 is the
#       caller's real new-files scan date, line 17 the previous call);
#   /Y  DOOR.SYS and the list have two-digit years, and this century's;
#   /R  the door's own record of what each caller has seen: Synchronet's
#       new-scan date moves only with the board's own new-files scans, so
#       without it a caller who looks for new files here would be shown the
#       same files at every call. A caller the record does not know yet gets
#       Synchronet's date;
#   no /U: the board converts for UTF-8 callers, and a second conversion
#       would garble every box and accented letter.
# The caller's pty is the door's console. FOSSIL is left unset: every port
# is then the local line, that console, so the door reaches the caller
# whatever port DOOR.SYS names on its line 1 (COM1:, or COM0:, the board's
# own keyboard). On the I/O method "socket" DOOR32.SYS names the socket and
# the door takes that instead.

# Where the list (written by make-list) and the shared log are. FILES.REC,
# the record, goes beside the list.
list=${TEMBREL_LIST:-/srv/bbs/FILES.LST}
log=${TEMBREL_LOG:-/srv/bbs/TEMBREL.LOG}

# A board that passes no directory must not leave the door reading some other
# call's drop files where the board happens to be.
cd "${1:?usage: tembrel-door.sh NODE_DIRECTORY}" || exit 1
unset FOSSIL
# The console would turn code page 437 into UTF-8 under a UTF-8 locale, and
# the board converts already.
LC_ALL=C
export LC_ALL
# exec: Synchronet's SIGHUP on a hang-up reaches the door itself, and the
# board gets the door's exit status. What the door says to the sysop goes to
# standard error, which Synchronet keeps in its log.
exec tembrel "$list" "$log" /D /Y /R
