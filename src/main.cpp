#include <cstdio>

// The program's window is not built yet; the conversion engine and its
// services are, and the test suite exercises them.
int main()
{
    std::puts("Quorvane: the conversion engine is built, but the program's window is not there yet.");
    return 0;
}
