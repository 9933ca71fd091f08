#pragma once

#include <QtGlobal>

// The bytes of heap in use now, under AddressSanitizer (where freed memory
// sits in quarantine, so peak RSS says little); 0 in other builds, where a
// memory bound cannot be checked this way.
qint64 liveHeapBytes();
