#pragma once

#include "app/navigation/navigator.h"
#include "base/service/telemetry.h"
#include "base/util/links.h"
#include "pager/doc/app_doc_document.h"
#include "pager/my/info_ports.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

// The usage guide: loads the guide of the UI language, keeps the page and block shown, and
// routes the guide's links and pictures.
class AppDocLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InfoPorts* info MEMBER m_info NOTIFY inputsChanged REQUIRED)
  // Where the guide's view and a failed read are reported.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)
  // Where the guide's web addresses open.
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator MEMBER m_navigator NOTIFY inputsChanged REQUIRED)
  // Where the guide was opened from ("normal", "first", "todoList", "textEdit",
  // "addRecipeHtml", "todoAddToInventoryTip").
  Q_PROPERTY(QString docType MEMBER m_docType NOTIFY inputsChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(QString loadError READ loadError NOTIFY loadedChanged)
  // {text, level, page, block}
  Q_PROPERTY(QVariantList contents READ contents NOTIFY loadedChanged)
  Q_PROPERTY(int pageCount READ pageCount NOTIFY loadedChanged)
  Q_PROPERTY(int page READ page NOTIFY positionChanged)
  Q_PROPERTY(int block READ block NOTIFY positionChanged)
  // The current page's blocks: {kind, level, html, plain, marker, source, width, quoted}.
  Q_PROPERTY(QVariantList blocks READ blocks NOTIFY pageChanged)
  // The contents entry of the position (the last heading at or above it), -1 before any.
  Q_PROPERTY(int currentEntry READ currentEntry NOTIFY positionChanged)
public:
  enum class LinkTarget { none, route, web, toc };
  Q_ENUM(LinkTarget)

  using QObject::QObject;
  AppDocLogic(InfoPorts* info, Links* links, Navigator* navigator, QString docType, QObject* parent = nullptr)
      : QObject(parent), m_info(info), m_links(links), m_navigator(navigator), m_docType(std::move(docType)) {}

  [[nodiscard]] bool loaded() const { return m_loaded; }
  [[nodiscard]] QString loadError() const { return m_loadError; }
  [[nodiscard]] QVariantList contents() const;
  [[nodiscard]] int pageCount() const { return int(m_doc.pages().size()); }
  [[nodiscard]] int page() const { return m_position.page; }
  [[nodiscard]] int block() const { return m_position.block; }
  [[nodiscard]] QVariantList blocks() const;
  [[nodiscard]] int currentEntry() const;
  // Only the guide opened from the My tab opens its contents by itself on a narrow window.
  Q_INVOKABLE bool opensContentsByItself() const { return m_docType == QLatin1String("normal"); }

  // Reads the guide and opens it at the entry point's start.
  Q_INVOKABLE void load();
  QCoro::Task<void> loadGuide();
  // The guide's text given directly (tests, and the loaded asset).
  void setText(const QString& markdown);

  Q_INVOKABLE void jumpToEntry(int index);
  Q_INVOKABLE void showPage(int page);
  // A tapped link: "/" a route of the route table, "http" the browser (http(s) only),
  // "toc://" a contents entry by its heading; anything else does nothing.
  Q_INVOKABLE LinkTarget openLink(const QString& link);
  // A tapped picture opens the gallery with it.
  Q_INVOKABLE void openPicture(const QString& source);

  // A picture source as the view loads it: "assets/…" from the program, an http(s) address,
  // an absolute file path; anything else shows nothing.
  static QString pictureUrl(const QString& source);

Q_SIGNALS:
  void inputsChanged();
  void loadedChanged();
  void pageChanged();
  void positionChanged();

private:
  void moveTo(AppDocPosition position);

  QPointer<InfoPorts> m_info;
  QPointer<Links> m_links;
  QPointer<Telemetry> m_telemetry;
  QPointer<Navigator> m_navigator;
  QString m_docType = QStringLiteral("normal");
  AppDocDocument m_doc;
  AppDocPosition m_position;
  bool m_loaded = false;
  bool m_loading = false;
  QString m_loadError;
};
