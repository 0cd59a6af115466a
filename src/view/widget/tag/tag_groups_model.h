#pragma once

#include "tag_list_data.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QSet>

// The groups of a tag list as a QML list: groupType ("tags" or "tagAndSon"), parent (a chip
// map, for tagAndSon) and chips (the childless tags, or the parent's children), each chip a
// map {uid, name, countText, isSelect}.
class TagGroupsModel : public ValueListModel<TagShowWidgetInfo> {
  Q_OBJECT
  QML_ELEMENT
public:
  explicit TagGroupsModel(QObject* parent = nullptr);

  // The top-level tags in order, each with its children; selected: the uids shown selected.
  void setTags(const QList<TagInfo>& tags, const QSet<QString>& selected = {});

  // A tree given as maps {uid, name, count (optional), children: [...]}, for pages that hold
  // plain data (the gallery).
  Q_INVOKABLE void setTagTree(const QVariantList& tree, const QStringList& selected = {});

  // Whether a chip shows its count (isShowCount: -1 none given, 0 no, 1 yes).
  Q_INVOKABLE static bool isCountShown(const QString& countText, int isShowCount, bool preference);
  Q_INVOKABLE static double nameMaxWidth(double maxWidth, double windowWidth);

private:
  QSet<QString> m_selected;
};
