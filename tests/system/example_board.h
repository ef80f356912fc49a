// The example board of the monitor's tests (the wiring of
// sim/scenarios/example.ini: CPU 45.5, PWR 38.0, SYS 30, fans 4500/3013/0)
// and the readings line that one measurement of it prints headless with the
// default settings.
#pragma once

namespace testing_support {

inline constexpr const char kExampleBoard[] =
    "[LM78]\nPORT=0x295\nIN0=175\nIN1=94\nIN2=206\nIN3=188\nIN4=200\nIN5=216\nIN6=206\n"
    "TEMP=30\nFAN1=75\nFAN2=112\nFAN3=255\nFANDIV=0xA8\n[SMBUS]\nBASE=0xE800\nDELAY_MS=1\n"
    "[LM75:0x49]\nTEMP=45.5\n[LM75:0x48]\nTEMP=38.0\n[DRIVER]\nPRESENT=1\n";

inline constexpr const char kExampleBoardLine[] =
    "CPU=45.5 PWR=38.0 SYS=30.0 Fan1=4500 Fan2=3013 Fan3=0 VID=2.80 VTT=1.50 3.3V=3.30 "
    "+5V=5.01 -5V=-4.99 +12V=12.00 -12V=-12.02";

}  // namespace testing_support
