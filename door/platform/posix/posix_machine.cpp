#include "door/platform/posix/posix_machine.h"
