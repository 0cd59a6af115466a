#pragma once

#include <QCoroTask>
#include <QString>

class MyDatabase;

// Test pictures for the sync client: photos of a few megapixels (every third one carries an
// EXIF orientation from 5 to 8), imported through the program's picture import and
// attached to new recipes' covers and steps and to cooking notes.
namespace PictureGen {
// The long side of the generated photos, above what the upload compression keeps.
inline constexpr int kLongSide = 3000;
// Gives the number of pictures attached; throws when an import is refused.
QCoro::Task<int> addPictures(MyDatabase& db, int n, quint32 seed, QString workFolder);
}  // namespace PictureGen
