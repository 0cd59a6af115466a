/*
 * Feeds a tag-group model from a tag controller: setting the controller connects its treeChanged
 * signal to a reload, which hands the current tag list to the base class's setTags, or an empty
 * list when the controller is gone.
 */
#pragma once

#include "controller/tag_controller.h"
#include "view/widget/tag/tag_groups_model.h"

#include <QPointer>

// The session's tag tree as tag-list groups, following the tag holder.
class TagTreeGroups : public TagGroupsModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY tagsChanged REQUIRED)
public:
  explicit TagTreeGroups(QObject* parent = nullptr) : TagGroupsModel(parent) {}
  [[nodiscard]] TagController* tags() const { return m_tags; }
  void setTags(TagController* tags) {
    if (tags == m_tags) return;
    // Without this, changes in the former controller would go on reloading this model.
    if (m_tags) disconnect(m_tags, nullptr, this, nullptr);
    m_tags = tags;
    if (tags) connect(tags, &TagController::treeChanged, this, &TagTreeGroups::reload);
    Q_EMIT tagsChanged();
    reload();
  }

Q_SIGNALS:
  void tagsChanged();

private:
  void reload() { setTags(m_tags ? m_tags->tagList() : QList<TagInfo>()); }
  using TagGroupsModel::setTags;

  QPointer<TagController> m_tags;
};
