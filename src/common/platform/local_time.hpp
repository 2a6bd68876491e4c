#pragma once
// The one place where the computer's local time zone is consulted.
#include "common/dates.hpp"

namespace tolvane::platform {

// Calendar reading of the instant `epoch_seconds` (since 1970-01-01 00:00:00 UTC) under the
// local zone's rules for that instant, microseconds kept.
DateTime local_from_epoch(double epoch_seconds);

// The instant, in seconds since the epoch, at which the local clock shows `local`.
// A reading that occurs twice (autumn change) takes the zone's own choice; one that
// is skipped (spring change) is moved forward as the C library does.
double epoch_from_local(const DateTime& local);

}  // namespace tolvane::platform
