// libFuzzer entry for the recipe-file reader: the bytes are a ".cb1" file the user opens. The
// reader unpacks it into a folder of its own and reads its document. Whatever the bytes,
// nothing may be written outside that folder, and a refused file must leave nothing behind.
//
// The first byte's low bit picks the form: 0, the bytes are the archive itself; 1, they are
// the document, packed with a picture into an archive by the program's own writer, so the
// document reader is reached by inputs that are not valid ZIP data.

#include "fuzz_support.h"

#include "base/file/app_file_manager.h"
#include "base/service/service_registry.h"
#include "base/zip/zip_file_help.h"
#include "data/info/web_address.h"
#include "functionality/share/cb_file_help.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir* g_sandbox = nullptr;  // everything the entry and the reader write lies below it
QString g_inputPath;

// Every path below the sandbox, links included and never followed.
QSet<QString> everything() {
  QSet<QString> paths;
  QDirIterator it(g_sandbox->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) paths.insert(it.next());
  return paths;
}

void writeInput(const fuzz::Split& input) {
  QFile::remove(g_inputPath);
  if (input.pick & 1) {
    ZipFileHelp zip(u"fuzz"_s);
    zip.openAt(g_inputPath);
    zip.addBytes(CBFileHelp::kDataFile.toString(), input.rest);
    zip.addBytes(u"img/a.jpg"_s, QByteArray("\xff\xd8\xff\xd9", 4));
    zip.close();
  } else {
    QFile file(g_inputPath);
    fuzz::require(file.open(QIODevice::WriteOnly) && file.write(input.rest) == input.rest.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::quietQt();
  static QCoreApplication app(*argc, *argv);
  g_sandbox = new QTemporaryDir();
  fuzz::require(g_sandbox->isValid());
  // The program's folders sit a few levels down, so a name that climbs out of the unpack
  // folder still lands where the check below sees it.
  const QString home = g_sandbox->path() + u"/a/b/c/home"_s;
  // The one service the reader needs, registered as the composition root registers it.
  ServiceRegistry::global().put(std::make_shared<AppFileManager>());
  AppFileManager::setPlatformFolders(
      AppFileManager::PlatformFolders{home + u"/support"_s, home + u"/tmp"_s, home + u"/documents"_s, {}});
  AppFileManager::instance().initPath();
  AppFileManager::ensureDir(AppFileManager::instance().cbTemporaryPath());
  QDir().mkpath(g_sandbox->path() + u"/input"_s);
  g_inputPath = g_sandbox->path() + u"/input/opened.cb1"_s;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput(fuzz::split(data, size));
  const QSet<QString> before = everything();
  const QString root = QDir::cleanPath(AppFileManager::instance().cbTemporaryPath());
  try {
    const CookFileContent content = CBFileHelp::readCookFile(g_inputPath);
    fuzz::require(QDir::cleanPath(content.folder).startsWith(root + u'/'));
    for (const QString& path : everything() - before)
      fuzz::require(path == content.folder || path.startsWith(content.folder + u'/'));
    // The pictures the opened page shows; a reference never leaves the picture folder.
    for (const RecipeFileInfoV1& recipe : content.recipes) {
      QList<std::optional<QString>> references{recipe.cover};
      for (const StepFileInfoV1& step : recipe.stepList.value_or(QList<StepFileInfoV1>())) references.append(step.image);
      for (const auto& reference : references) {
        const QString address = CBFileHelp::pictureAddress(content.pictureFolder(), reference);
        if (address.isEmpty() || WebAddress::isHttpImageUri(address)) continue;
        fuzz::require(QDir::cleanPath(root + u'/' + address).startsWith(QDir::cleanPath(content.pictureFolder()) + u'/'));
      }
    }
    CBFileHelp::removeOpenFolder(content.folder);
  } catch (const CookFileReadError&) {
    // A refused file leaves nothing behind.
  }
  fuzz::require(everything() == before);
  return 0;
}
