// "Apply the new settings" (button 1014 and the menu command): the settings
// are read again and the sensor chips configured anew.
#pragma once

#include "platform/profile/profile.h"

struct Settings;
class LOGFILE;
class Lm75Sensor;
class Lm78Sensor;

// LoadSettings; then Configure(AddrLM75, Port0LM75) of LM75 #0 and
// Configure(AddrLM75, Port1LM75) of LM75 #1 (whether their locks are open or
// not); then SetPort(PortLM78) and SetDivisors of the LM78 with each divisor
// setting as a signed 8-bit number (a stored 200 arrives as -56), which reads
// the chip's divisor register again. Nothing else is restarted.
void ReloadSettings(Settings& s, win::PrivateProfile& profile, LOGFILE& log, Lm75Sensor (&lm75)[2],
                    Lm78Sensor& lm78);
