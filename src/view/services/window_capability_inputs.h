#pragma once

#include "base/service/telemetry.h"
#include "base/util/clipboard.h"
#include "base/util/links.h"
#include "controller/sync_requests.h"
#include "view/services/page_input.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The window's capabilities that a page of many actions takes together, as typed inputs:
// reports and analytics, sync requests, the browser and the clipboard. They tell
// `inputsChanged`, the signal the page's own inputs tell too. The recipe page's and the
// editor's logic derive from it.
class WindowCapabilityInputs : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(Telemetry* telemetry READ telemetry WRITE setTelemetry NOTIFY inputsChanged)
  Q_PROPERTY(SyncRequests* syncs READ syncs WRITE setSyncs NOTIFY inputsChanged)
  Q_PROPERTY(Links* links READ links WRITE setLinks NOTIFY inputsChanged)
  Q_PROPERTY(Clipboard* clipboard READ clipboard WRITE setClipboard NOTIFY inputsChanged)
public:
  using QObject::QObject;
  SAVORLARK_PAGE_INPUT(Telemetry, telemetry, setTelemetry)
  SAVORLARK_PAGE_INPUT(SyncRequests, syncs, setSyncs)
  SAVORLARK_PAGE_INPUT(Links, links, setLinks)
  SAVORLARK_PAGE_INPUT(Clipboard, clipboard, setClipboard)

Q_SIGNALS:
  void inputsChanged();

protected:
  QPointer<Telemetry> m_telemetry;
  QPointer<SyncRequests> m_syncs;
  QPointer<Links> m_links;
  QPointer<Clipboard> m_clipboard;
};
