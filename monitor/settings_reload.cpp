#include "monitor/settings_reload.h"

#include "monitor/settings.h"
#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"

void ReloadSettings(Settings& s, win::PrivateProfile& profile, LOGFILE& log, Lm75Sensor (&lm75)[2],
                    Lm78Sensor& lm78) {
  LoadSettings(s, profile, log);
  lm75[0].Configure(s.AddrLM75, s.Port0LM75);
  lm75[1].Configure(s.AddrLM75, s.Port1LM75);
  lm78.SetPort(s.PortLM78);
  // The divisor bytes are signed settings: 1 to 127 set the divisor, a stored
  // 128 to 255 is negative and takes the chip's own field.
  lm78.SetDivisors(static_cast<signed char>(s.DivisorFan1.load()),
                   static_cast<signed char>(s.DivisorFan2.load()),
                   static_cast<signed char>(s.DivisorFan3.load()));
}
