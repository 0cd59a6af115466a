#pragma once

#include "step_document.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSet>
#include <QVariantList>

// Binds a TextArea's document to a recipe's steps: loads them as a step document (pictures as
// image objects named by their reference), reads them back after each change, and inserts the
// "---" separator. No formatting is offered. Web pictures start as plain tiles and are
// fetched through the program's picture provider (its limits and cache), then shown.
class StepDocumentEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
  Q_PROPERTY(int stepCount READ stepCount NOTIFY stepsChanged)
public:
  using QObject::QObject;
  [[nodiscard]] QQuickTextDocument* textDocument() const { return m_document; }
  void setTextDocument(QQuickTextDocument* document);
  [[nodiscard]] int stepCount() const { return static_cast<int>(m_steps.size()); }
  [[nodiscard]] QList<StepInfo> stepList() const { return m_steps; }

  // Steps as maps {description, imageUri}; absent fields are left out.
  Q_INVOKABLE void load(const QVariantList& steps);
  Q_INVOKABLE QVariantList steps() const;
  // Replaces the selection by "\n---\n"; gives the caret position after it.
  Q_INVOKABLE int insertSeparator(int selectionStart, int selectionEnd);
  // Replaces the selection by the picture; gives the caret position after it.
  Q_INVOKABLE int insertPicture(const QString& reference, int selectionStart, int selectionEnd);

Q_SIGNALS:
  void textDocumentChanged();
  void stepsChanged();

private:
  void reread();
  // Asks the picture provider once for each web picture of the document not asked yet.
  void fetchWebPictures();

  QPointer<QQuickTextDocument> m_document;
  QList<StepInfo> m_steps;
  QSet<QString> m_asked;
};
