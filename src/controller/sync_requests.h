#pragma once

#include <QObject>
#include <QtGlobal>

// Asks the signed-in session for an automatic sync after a page's change: the pages' one way
// to the sync trigger. Made once by the window's services and handed to pages as a typed
// input (`syncs: SyncRequests`); with nobody signed in a request does nothing.
class SyncRequests : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Starts an automatic sync without waiting for it.
  void request() const;
  // Starts one nobody asked for (the return after a while away, a finished import): its
  // failure shows on the status line only.
  void requestInBackground() const;
  // Starts one only when a record of this usn changed since the last sync.
  void requestIfChanged(qint64 usn) const;
};
