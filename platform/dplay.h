#pragma once
// The DirectPlay probe of the IPX/SPX protocol: there is no IPX provider on this platform.
namespace plat::dplay {
inline bool isIpxProviderAvailable() { return false; }
}  // namespace plat::dplay
