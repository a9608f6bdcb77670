#include <cstdio>

int main()
{
    std::puts("VMR4: the engine's foundation is built; the game does not run yet.");
    return 0;
}
