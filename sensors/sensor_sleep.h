// The sleeps of the sensor drivers (the LM75 driver's 5 ms wait for its SMBus
// transaction, the back-off pauses of SmbusLock) go through one replaceable
// function, so that tests and benchmarks can count them or skip the waiting
// (a pause that the bus keeps, SensorBusWait, is kept all the same).
#pragma once

#include <functional>

using SensorSleepFunction = std::function<void(unsigned ms)>;

// Flushes the port bus's posted writes (win::FlushPortWrites), then sleeps ms
// milliseconds through the installed function (win::Sleep by default).
void SensorSleep(unsigned ms);

// A wait that the chips need between the driver's last port operation and
// its next (the LM75 driver's 5 ms for its SMBus transaction): the port bus
// is told to keep it (win::PausePortBus: the gate keeps it where the bus is),
// then SensorSleep(ms).
void SensorBusWait(unsigned ms);

// Installs fn (an empty function restores the default) and returns the one
// it replaces. Not meant to be changed while another thread sleeps through it.
SensorSleepFunction SetSensorSleep(SensorSleepFunction fn);
