#pragma once

#include <QUrl>

// Plain http goes only to this machine, and only in development builds
// (SAVORLARK_DEV_LOOPBACK_HTTP): the development server listens on loopback. A build
// without the switch accepts https alone, for the API as for pictures.
namespace LoopbackHttp {
#ifdef SAVORLARK_DEV_LOOPBACK_HTTP
inline constexpr bool kBuildAllows = true;
#else
inline constexpr bool kBuildAllows = false;
#endif
// True for an http address to 127.0.0.0/8, ::1 or "localhost" when the build allows it.
bool isAllowed(const QUrl& url);
}  // namespace LoopbackHttp
