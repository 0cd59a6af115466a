// make_sample_db OUTPUT_FILE [RECIPE_COUNT]: writes a generated user database for inspection
// with the sqlite3 shell.
#include "base/protection/data_protection.h"
#include "data/db/daos.h"
#include "fake_usn_source.h"
#include "sample_db_generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <iostream>

using namespace Qt::StringLiterals;

// Returns 2 for wrong arguments and 1 when the output exists or writing fails. The number source
// and the data protection are registered before the database is opened, so they are in place for
// the first row.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2 || args.size() > 3) {
    std::cerr << "usage: make_sample_db OUTPUT_FILE [RECIPE_COUNT]\n";
    return 2;
  }
  SampleDb::Options options;
  if (args.size() == 3) {
    bool ok = false;
    options.recipeCount = args[2].toInt(&ok);
    // "12x" and "-1" are refused, while 0 is accepted. Without the argument, the count is the
    // default held in the options.
    if (!ok || options.recipeCount < 0) {
      std::cerr << "RECIPE_COUNT must be a whole number of 0 or more\n";
      return 2;
    }
  }
  // Checked before the database is opened, because opening would otherwise add the sample rows to
  // whatever is already there.
  if (QFile::exists(args[1])) {
    std::cerr << "refusing to overwrite " << args[1].toStdString() << "\n";
    return 1;
  }
  IUsnSource::registerInstance(std::make_shared<FakeUsnSource>(1));
  // The sample account's token is made up; it is still never written in the clear (under a
  // throw-away key).
  auto protection = std::make_shared<DataProtection>(nullptr);
  QByteArray key(32, Qt::Uninitialized);
  // Eight 32-bit values are 32 bytes, exactly the size of the key, so no uninitialized byte is
  // left. A change to one size needs the other changed too.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 8);
  protection->setKey(key);
  DataProtection::registerInstance(protection);
  try {
    MyDatabase db(args[1]);
    // The account row goes in before the generator runs. Its token is the value that needs the
    // key, so the key has to be set by now.
    db.userDao().addBean(
        UserTableData{1, u"sample-user"_s, u"Sample"_s, std::nullopt, u"[]"_s, u"sample-token"_s, 0, 0, 0, 1, 0});
    const auto stats = SampleDb::fill(db, options);
    // Closed before the counts are printed, so that "wrote" appears only once the database has
    // been closed without an exception.
    db.close();
    std::cout << "wrote " << args[1].toStdString() << ": " << stats.recipes << " recipes (" << stats.deletedRecipes
              << " deleted), " << stats.notes << " notes, " << stats.tags << " tags, " << stats.links << " links, "
              << stats.plans << " plan entries, " << stats.conditions << " plan rules, " << stats.pantryItems
              << " pantry items\n";
  } catch (const std::exception& e) {
    std::cerr << "make_sample_db failed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
