#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("grivlet-cli 10.4.0");
        return 0;
    }
    std::fputs("usage: grivlet-cli datasets | describe <id> | scan <id> <input-folder> |\n"
               "       convert <id> <input-folder> <output-folder> [options]\n", stderr);
    return 2;
}
