#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

// The four support exports: zips for support staff, handed to the share function (save a
// copy). Live databases go in as consistent copies taken first, never as the open file.
namespace SupportExports {

// A consistent copy of a SQLite database (VACUUM INTO over its own read connection, so
// writes going on meanwhile are either wholly in or wholly out). target is replaced.
void snapshotDatabase(const QString& dbPath, const QString& target);

// The text stored under "user_info", or "null_data".
QString v1UserText();

// Builders: write the zip and give its path; failures are thrown.
QString buildV1Zip(const QString& v1Root);
QString buildV2Zip();
QString buildSyncErrorZip();
// The program's own data: the version-1 files of v1Root, the program's documents folder
// (live databases as snapshots), its support folder without the key folder, and its logs.
// Nothing else of the platform documents folder.
QString buildAllZip(const QString& v1Root);

// The exports as the pages start them: every failure is logged, nothing is shared then;
// nothing is shared either when the starting page is gone by the end.
QCoro::Task<void> shareV1File(QPointer<QObject> context);
QCoro::Task<void> shareV2File(QPointer<QObject> context);
QCoro::Task<void> shareSyncErrorFile(QPointer<QObject> context);
QCoro::Task<void> shareAllFile(QPointer<QObject> context);

}  // namespace SupportExports
