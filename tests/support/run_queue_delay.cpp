#include "support/run_queue_delay.h"

#include <fstream>

std::chrono::nanoseconds runQueueDelay()
{
    // "<time on a processor> <time waiting for one> <time slices>", in ns.
    std::ifstream stats("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(stats >> running >> waiting))
        return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(waiting);
}
