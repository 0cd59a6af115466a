#pragma once

#include <QNetworkAccessManager>

// The one network manager for every web import of the process; the importer keeps no state
// in it beyond its cookie jar. The composition root owns it.
class ImportNetwork : public QNetworkAccessManager {
public:
  using QNetworkAccessManager::QNetworkAccessManager;
  static ImportNetwork& instance();
};
