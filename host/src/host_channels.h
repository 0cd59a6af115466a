#pragma once

class PluginHost;

// The host's own answers on program channels that Linux has no facility for: title-bar
// colours ("recipe/native_window_theme" "setTitleBarColors") are accepted and change
// nothing, since the window manager draws the caption here.
namespace HostChannels {
inline constexpr char kNativeWindowTheme[] = "recipe/native_window_theme";
// Registers the handlers like a plug-in; false when the host is not running.
bool install(PluginHost& host);
}  // namespace HostChannels
