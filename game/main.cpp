// Program entry. Until the game's own screens exist this reports what the
// framework underneath can do on this machine.
#include <cstdio>

#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/threads.hpp"

int main()
{
    Platform::MarkMainThread();
    std::printf("Working folder: %s\n", Platform::GetWorkingDirectory().c_str());
    std::printf("The game itself is not built yet; the framework under it is being assembled.\n");
    return 0;
}
