#include <cstdio>

int main() {
    std::puts("transport-cadet");
    return 0;
}
