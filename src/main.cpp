// The model executable: reads the run script on standard input and works in
// the current directory.
#include <cstdio>

int main() {
    std::fputs(" ERROR::: the run driver is not available in this build\n", stdout);
    return 154;
}
