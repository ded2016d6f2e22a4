// harrowfeld: service program for the sheet-fed production scanners.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("harrowfeld %s\n", HF_VERSION);
            return 0;
        }
    }
    std::printf("harrowfeld %s\n", HF_VERSION);
    return 0;
}
