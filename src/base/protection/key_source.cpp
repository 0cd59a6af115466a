/*
 * Supplies the key for data protection from the system keyring, with a key file as mirror and
 * fallback. SystemKeySource asks the keyring first: a good key is copied to the file, and a
 * keyring that gives no usable answer hands over to KeyFileSource. When the keyring answers
 * without a usable key, the file's key, or a new random one, is stored in it. Both sources reuse
 * an existing key before making one, because values protected under a lost key cannot be opened
 * again.
 */
#include "base/protection/key_source.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <qt6keychain/keychain.h>
#include "base/crypto/crypto_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

QByteArray newProtectionKey() {
  QByteArray key(IKeySource::kKeySize, '\0');
  const CryptoLibrary& crypto = CryptoLibrary::required();
  if (crypto.RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), IKeySource::kKeySize) != 1) {
    throw ProtectionError("the system random generator failed");
  }
  return key;
}

// An absent, unreadable or wrongly sized file gives an empty array, which callers take as no key.
QByteArray KeyFileSource::readExisting() const {
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Asking for one byte more than a key exposes a file that is too long, which would otherwise
  // pass as valid.
  const QByteArray key = file.read(kKeySize + 1);
  if (key.size() != kKeySize) return {};
  // A key file that others can read is narrowed back to the owner.
  const auto wide = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  if (file.permissions() & wide) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return key;
}

void KeyFileSource::write(const QByteArray& key) const {
  const QString folder = QFileInfo(m_path).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    if (!QDir().mkpath(folder)) throw ProtectionError("cannot create the key folder");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // Created 0600 from the start and renamed into place, so the key is never readable by
  // others nor half-written.
  const QByteArray target = QFile::encodeName(m_path);
  // The temporary name lies in the same folder, so the rename stays within one file system and
  // replaces the target in one step.
  const QByteArray temp = target + ".new";
  ::unlink(temp.constData());
  // O_EXCL insists on a new file, so a leftover from an interrupted run had to be unlinked first.
  // O_NOFOLLOW refuses a symbolic link at that name.
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw ProtectionError("cannot create the key file");
  qsizetype done = 0;
  while (done < key.size()) {
    const ssize_t n = ::write(fd, key.constData() + done, static_cast<size_t>(key.size() - done));
    // Leaving the loop early keeps done short of the size, so ok becomes false and the cleanup
    // below removes the temporary file.
    if (n <= 0) break;
    done += n;
  }
  // Synced before the rename, so a crash cannot leave the key's name on an incomplete file.
  const bool ok = done == key.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(temp.constData(), target.constData()) != 0) {
    ::unlink(temp.constData());
    throw ProtectionError("cannot write the key file");
  }
}

QCoro::Task<QByteArray> KeyFileSource::loadKey() {
  QByteArray key = readExisting();
  if (!key.isEmpty()) co_return key;
  if (QFileInfo::exists(m_path)) {
    ILogger::ifRegistered([](ILogger& l) { l.warning(u"The protection key file is malformed; a new key is made"_s); });
  }
  key = newProtectionKey();
  // Stored before it is returned: if writing throws, no caller gets a key that would be gone at
  // the next start.
  write(key);
  co_return key;
}

namespace {

struct KeychainAnswer {
  bool answered = false;  // false: timed out
  QKeychain::Error error = QKeychain::OtherError;
  QByteArray data;
};

// The job must be allocated with new, since it deletes itself when finished. On a timeout the
// answer keeps answered = false, and the job is not touched again here.
QCoro::Task<KeychainAnswer> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout) {
  QPointer<QKeychain::Job> guard(job);
  job->setAutoDelete(true);
  job->start();
  const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
  KeychainAnswer answer;
  if (!finished || !guard) co_return answer;
  answer.answered = true;
  answer.error = job->error();
  // Only a read job carries data; for a write job the array stays empty.
  if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job)) answer.data = read->binaryData();
  co_return answer;
}

}  // namespace

QCoro::Task<QByteArray> SystemKeySource::loadKey() {
  auto* readJob = new QKeychain::ReadPasswordJob(m_service);
  readJob->setKey(m_entry);
  // Without a secure store the job reports an error instead of falling back to plain-text storage.
  readJob->setInsecureFallback(false);
  const KeychainAnswer read = co_await runJob(readJob, m_timeout);
  // An entry of the wrong size is not used; it counts as an answering keyring below and gets
  // overwritten.
  if (read.answered && read.error == QKeychain::NoError && read.data.size() == kKeySize) {
    // The key file mirrors the keyring key, so a start where the keyring does not answer
    // still opens what was protected (and does not sign the user out).
    if (m_file.readExisting() != read.data) {
      // The keyring already holds the key, so a failed mirror write is only logged and does not
      // stop the start.
      try {
        m_file.write(read.data);
      } catch (const ProtectionError& e) {
        ILogger::ifRegistered([&](ILogger& l) {
          l.warning(u"The protection key file was not written: "_s + QString::fromUtf8(e.what()));
        });
      }
    }
    co_return read.data;
  }

  // Other errors, or a timeout, do not prove that the entry is missing. Writing a key then could
  // replace a good one, so the file alone is used.
  const bool keyringAnswers =
      read.answered && (read.error == QKeychain::NoError || read.error == QKeychain::EntryNotFound);
  if (!keyringAnswers) co_return co_await m_file.loadKey();

  const QByteArray fromFile = m_file.readExisting();
  // A key made while the keyring was unavailable is moved into it, so values protected in the
  // meantime still open.
  const QByteArray key = fromFile.isEmpty() ? newProtectionKey() : fromFile;
  auto* writeJob = new QKeychain::WritePasswordJob(m_service);
  writeJob->setKey(m_entry);
  writeJob->setInsecureFallback(false);
  writeJob->setBinaryData(key);
  // The result is not checked, because the key is in the file either way; a later start that finds
  // no entry tries again.
  co_await runJob(writeJob, m_timeout);
  // The file is kept (or written) either way: see above.
  if (fromFile.isEmpty()) m_file.write(key);
  co_return key;
}
