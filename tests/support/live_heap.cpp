#include "support/live_heap.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's packages leave out the sanitizer headers; the runtime has the function.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

qint64 liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return 0;
#endif
}
