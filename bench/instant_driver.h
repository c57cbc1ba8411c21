// The driver functions of an in-memory port that answers every request at once.
#ifndef KVX7_BENCH_INSTANT_DRIVER_H
#define KVX7_BENCH_INSTANT_DRIVER_H

#include <string>

#include "d2xx.h"

// The reply that the next request gets.
void InstantDriverSetReply(std::string bytes);

#endif  // KVX7_BENCH_INSTANT_DRIVER_H
