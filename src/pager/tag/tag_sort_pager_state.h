#pragma once

#include "base/service/telemetry.h"
#include "controller/tag_controller.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// One row of the sort page: a top tag's header or one of its children.
struct TagSortRow {
  bool header = true;
  int group = 0;
  int item = -1;
  QString uid;
  QString name;
  bool hasChildren = false;
};

// The sort page's rows, groups flattened: a header per top tag, then its children.
// Roles: header, group, item, uid, name, hasChildren.
class TagSortRowModel : public ValueListModel<TagSortRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a TagSortPagerState makes its rows")
public:
  explicit TagSortRowModel(QObject* parent = nullptr);
};

// The tag sort page: moves top tags among top tags, children within and between groups, lifts
// a child to the top level and puts a childless top tag under another. Each placement checks
// its indexes before taking anything out, renumbers the destination list first when its keys
// are too close or too long, and stores the moved tag through the tag holder.
class TagSortPagerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY tagsChanged REQUIRED)
  Q_PROPERTY(TagSortRowModel* rows READ rows CONSTANT)
  // Where a move out of range is reported.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY tagsChanged)
public:
  explicit TagSortPagerState(QObject* parent = nullptr);

  [[nodiscard]] TagController* tags() const { return m_tags; }
  void setTags(TagController* tags);
  [[nodiscard]] TagSortRowModel* rows() { return &m_rows; }

  // A top tag moved; newGroup counts in the tree without it. False (logged) when either index
  // is out of range: nothing changes then.
  Q_INVOKABLE bool onListReorder(int oldGroup, int newGroup);
  // A child moved; newItem counts in the target's children without it.
  Q_INVOKABLE bool onItemReorder(int oldItem, int oldGroup, int newItem, int newGroup);
  // A row dragged onto another row of the flat list: a header moves its group to that row's
  // group; a child takes the place of the child it is dropped on, goes to the end of the group
  // before a header it is dropped on, or to the end of the last group past the last row.
  Q_INVOKABLE bool dropRow(int fromRow, int toRow);
  // The child stands right before its former parent, at the top level.
  Q_INVOKABLE bool liftChild(const QString& uid);
  // A top tag without children goes first under the parent.
  Q_INVOKABLE bool putUnder(const QString& uid, const QString& parentUid);
  // The top tags that a childless top tag can go under, as {uid, name}.
  [[nodiscard]] Q_INVOKABLE QVariantList parentChoices(const QString& uid) const;

Q_SIGNALS:
  void tagsChanged();

private:
  void rebuild();
  QList<TagInfo>* tree();
  void logOutOfRange(const QString& what) const;

  QPointer<TagController> m_tags;
  QPointer<Telemetry> m_telemetry;
  TagSortRowModel m_rows;
};
