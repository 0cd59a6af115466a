#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A picture's MD5 and SHA-256, lower-case hexadecimal. Through OpenSSL, which uses the
// processor's hashing instructions: a source photo is hashed on the compression queue's
// path, where the toolkit's own SHA-256 takes several times as long.
struct ImageDigests {
  QString md5;
  QString sha256;
};

QString sha256Hex(QByteArrayView bytes);
QString md5Hex(QByteArrayView bytes);
// Both in one pass over the bytes, a slice at a time so each slice is read from cache twice.
ImageDigests imageDigests(QByteArrayView bytes);
