/* The baseline of the start-up measures: a program started on the line
 * exactly as the door is, that writes one byte to the caller and ends. */
#include <unistd.h>

int main(void) {
  const char byte = '.';
  return write(3, &byte, 1) == 1 ? 0 : 1;
}
