#pragma once
// The file-open plug-in: relays paths sent to the main window by WM_COPYDATA to the
// program as "openFile" on "com.vennic/docklatch".

#include <sl_plugin_api.h>

extern "C" __attribute__((visibility("default"))) void DocklatchPluginRegisterWithRegistrar(
    SlPluginRegistrar* registrar);
