// The start-up box of --board hw without a road to the ports, as a headless
// monitor prints it (a line end in a box shows as " / "): the program's own
// message, then the next steps.
#pragma once

namespace testing_support {

inline constexpr const char kDriverBoxWithSteps[] =
    "[インフォメーション情報] 補助デバイスドライバが動作していません。 /  / To read an LM78 "
    "board through the port-access service, install and start it with sudo queninst -i, and "
    "join its group quentor: sudo usermod -aG quentor $USER, then log in again. / Where the "
    "kernel's drivers publish the chips: quentor --board hwmon reads the LM78 and LM75s, quentor "
    "--board auto any chips it knows. / To try the program without hardware: quentor --board sim "
    "(the example board) or quentor --board sim:FILE.\n";

}  // namespace testing_support
