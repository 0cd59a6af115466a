#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>

// A navigator's page stack that records what it is asked to show.
class RecordingPageStack : public QObject {
  Q_OBJECT
public:
  QList<QUrl> pushed;
  Q_INVOKABLE QVariant pushPage(const QVariant& url, const QVariant&) {
    pushed << url.toUrl();
    return QVariant::fromValue(new QObject(this));
  }
  Q_INVOKABLE QVariant replaceAllPages(const QVariant& url, const QVariant& p) { return pushPage(url, p); }
  Q_INVOKABLE void popPage() {}
};
