#pragma once

class AppServices;
class QQmlEngine;

// Hands the engine the composition root's services that QML reaches as singletons
// (view/services/service_singletons.h), before its QML loads. Services made by the host
// (the start-up controller, the picture picker) are handed by the host.
void handRootToQml(QQmlEngine& engine, const AppServices& root);
