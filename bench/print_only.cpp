// The least a C++ program does: start, print one line, end. startup_bench times it beside
// korvane-cli, as the floor that no start of a program on this machine goes below.
#include <iostream>

int main() {
    std::cout << "{}\n";
    return 0;
}
