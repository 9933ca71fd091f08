#pragma once

#include <chrono>

// How long the calling thread has waited, since it started, for a processor
// while it was ready to run (other threads and processes had them), from the
// kernel's scheduler statistics; zero where the kernel does not keep them.
//
// A gap between two turns of an event loop, less what this grew by
// meanwhile, is the time the thread spent on its own work or blocked on
// something it waited for: what the code holds the loop for, whatever else
// the machine runs at the time.
std::chrono::nanoseconds runQueueDelay();
