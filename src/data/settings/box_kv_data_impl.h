#pragma once

#include "base/service/i_kv_data.h"
#include "data/settings/box_store.h"

#include <QMap>

// The settings boxes on the box store: the global box "_defKey" in the documents folder
// and one box per signed-in account in that account's folder, each filled once with the
// values a box of the same name held in the earlier layout's folder.
class BoxKvDataImpl : public IKvData {
public:
  static constexpr QStringView kGlobalBoxName = u"_defKey";

  explicit BoxKvDataImpl(std::shared_ptr<BoxStore> store = BoxStore::instance()) : m_store(std::move(store)) {}

  QCoro::Task<void> init(std::function<void()> onReady) override;
  QCoro::Task<void> initUser(qint64 userId) override;
  QCoro::Task<void> closeUser() override;
  [[nodiscard]] QVariant get(const QString& key, std::optional<qint64> userId = std::nullopt) override;
  QCoro::Task<void> put(const QString& key, const QVariant& value,
                        std::optional<qint64> userId = std::nullopt) override;
  QCoro::Task<void> remove(const QString& key, std::optional<qint64> userId = std::nullopt) override;

  [[nodiscard]] std::shared_ptr<Box> globalBox() const { return m_globalBox; }
  [[nodiscard]] std::optional<qint64> userBoxId() const { return m_userBoxId; }

private:
  // Entries of box `name` in `legacyFolder`; empty when that folder is missing or is the
  // current folder.
  [[nodiscard]] BoxEntries readLegacy(const QString& name, const QString& legacyFolder,
                                      const QString& currentFolder) const;
  static QCoro::Task<void> copyMissing(Box& box, const BoxEntries& entries);
  std::shared_ptr<Box> userBoxFor(qint64 userId);

  std::shared_ptr<BoxStore> m_store;
  std::shared_ptr<Box> m_globalBox;
  std::shared_ptr<Box> m_userBox;
  std::optional<qint64> m_userBoxId;
};
