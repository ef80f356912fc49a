// The profile keys of the status server's access policy, as the settings
// table (monitor/settings_keys.cpp) and the policy's errors name them.
#pragma once

inline constexpr char kNetworkBindKey[] = "NetworkBind";
inline constexpr char kNetworkAllowKey[] = "NetworkAllow";
inline constexpr char kNetworkControlKey[] = "NetworkControl";
inline constexpr char kNetworkRateKey[] = "NetworkRate";
