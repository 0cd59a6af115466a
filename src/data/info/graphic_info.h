#pragma once

#include <QString>
#include <QStringList>

// The content of the text-and-pictures editor dialog.
struct GraphicInfo {
  QString text;
  QStringList imageList;
};
