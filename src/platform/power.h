// Power management and the wake-up timer.
#pragma once
#include <string>
#include "platform/clock.h"

namespace plat {

// Enables the shutdown privilege of the process; a failure is ignored.
void enableShutdownPrivilege();
// Standby (hibernate 0) or hibernation (hibernate 1); returns 1 when the
// system accepted the request, 0 when it refused.
int suspendSystem(int hibernate);
// Shuts the computer down (forced, planned); returns 1 when accepted.
int shutDownSystem();

// A named timer that can wake the computer at a local time.
struct WakeTimer;
WakeTimer* createWakeTimer(const std::string& name);
// Arms the timer for due (local time); 1 armed, 0 failed, -1 the system cannot wake.
int setWakeTimer(WakeTimer* t, const LocalTime& due);
// 1 fired, 0 timed out, -1 the wait failed.
int waitWakeTimer(WakeTimer* t, int ms);
// The same wait, which also ends (with 0) when s is set; s may be null.
int waitWakeTimerOrSignal(WakeTimer* t, Signal* s, int ms);
void cancelWakeTimer(WakeTimer* t);
void closeWakeTimer(WakeTimer* t);

}  // namespace plat
