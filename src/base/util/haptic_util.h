#pragma once

// Haptic feedback; desktops have none, so the calls do nothing.
class HapticUtil {
public:
  static void longClick() {}
};
