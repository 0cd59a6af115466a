#pragma once

#include <QString>

#include <optional>

// What Qt WebEngine asks of the process, for the two pages that bring Chromium in (the importer's
// page without a window and the embedded web page) while the program itself never links it.
namespace web_engine_process {

// Runs in main before the application object, and costs no Qt WebEngine: asks Qt for the shared
// OpenGL context WebEngine's views draw through (Qt::AA_ShareOpenGLContexts, what
// QtWebEngineQuick::initialize() would set; the window's context shares with it only when it
// exists before the window), and as root switches Chromium's sandbox off
// (QTWEBENGINE_DISABLE_SANDBOX=1): the sandbox cannot run as root, and Chromium would end the
// whole process instead. Chromium reads the switch once for the process, so it holds for every
// page of both kinds. On the offscreen and minimal platforms (tests, benchmarks) no context is
// asked for: nothing is shown there, and where a display lends them OpenGL the context would load
// its driver before the first frame; the embedded page keeps its fallback there. The platform is
// the one the application object will take: "-platform" among the arguments, else
// QT_QPA_PLATFORM.
void prepare(int argc, char** argv);

// Why Chromium cannot start in this process, or none: as root with the sandbox still on, which
// ends the process at the first page. Checked before Qt WebEngine loads.
[[nodiscard]] std::optional<QString> sandboxRefusal();

}  // namespace web_engine_process
