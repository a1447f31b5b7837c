/* The baseline of the conversation measures: the bytes a door sent its
 * caller, sent again by a program that does nothing else, on the line the
 * door would have (descriptor 3).
 *
 *   replay [-t MS] FILE [CUT...]
 *
 * Reads FILE whole before it sends anything, writes its bytes up to the
 * first CUT (an offset) in one write, then for each further piece waits for
 * one byte from the caller, reads it and writes the piece in one write: the
 * least a program can do to answer each key with what the door answered.
 * Each wait is one poll; with -t it gives up after MS milliseconds and ends
 * with status 1, as a program with one deadline would. */
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kLine = 3 };

static int WriteAll(const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(kLine, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return 0;
    bytes += written;
    size -= (size_t)written;
  }
  return 1;
}

/* 1 when a byte was taken, 0 at the deadline, -1 when the line ended. */
static int TakeByte(int timeoutMs) {
  struct pollfd line = {kLine, POLLIN, 0};
  for (;;) {
    const int ready = poll(&line, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return 0;
    if (ready < 0) return -1;
    char byte;
    const ssize_t got = read(kLine, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1 ? 1 : -1;
  }
}

static char* ReadFile(const char* path, size_t* size) {
  FILE* in = fopen(path, "rb");
  if (in == NULL) return NULL;
  size_t capacity = 65536;
  char* bytes = malloc(capacity);
  *size = 0;
  while (bytes != NULL) {
    *size += fread(bytes + *size, 1, capacity - *size, in);
    if (*size < capacity) break;
    capacity *= 2;
    char* grown = realloc(bytes, capacity);
    if (grown == NULL) free(bytes);
    bytes = grown;
  }
  fclose(in);
  return bytes;
}

int main(int argc, char** argv) {
  int timeoutMs = -1;
  int first = 1;
  if (argc > 2 && strcmp(argv[1], "-t") == 0) {
    timeoutMs = atoi(argv[2]);
    first = 3;
  }
  if (first >= argc) return 2;
  size_t size = 0;
  char* bytes = ReadFile(argv[first], &size);
  if (bytes == NULL) return 2;
  size_t from = 0;
  for (int i = first + 1; i <= argc; ++i) {
    size_t to = i < argc ? (size_t)strtoull(argv[i], NULL, 10) : size;
    if (to > size || to < from) return 2;
    if (i > first + 1) {
      const int taken = TakeByte(timeoutMs);
      if (taken <= 0) return 1;
    }
    if (!WriteAll(bytes + from, to - from)) return 1;
    from = to;
  }
  free(bytes);
  return 0;
}
