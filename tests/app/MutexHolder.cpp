// Holds a named mutex for a test, as another program of the family does:
// writes "H" once it holds it ("F" when it cannot), then holds it until its
// standard input ends.
#include <unistd.h>

#include "platform/NamedMutex.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    NamedMutex mutex;
    const bool held = mutex.Create(argv[1]) == NamedMutex::Result::Created;
    const char answer = held ? 'H' : 'F';
    if (write(1, &answer, 1) != 1) return 3;
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    return held ? 0 : 1;
}
