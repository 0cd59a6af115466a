#pragma once

#include "app/image/my_image_info.h"

#include <QCoroTask>
#include <QSize>

#include <optional>

class QNetworkAccessManager;

// How large a descriptor's picture is, in pixels, read from its header.
namespace ImageSize {

// file and cbFile: the stored or the opened recipe file's picture's size; a broken reference or a missing or unreadable file
// throws. net: fetched through the pictures' disk cache (three tries, 100 ms apart); none
// when it cannot be had. Other kinds log "image type error:" and give none. Sides of 0
// give none. network: the manager a net picture is fetched with (the program's is the
// pictures' cached one, SavorlarkImageProvider::networkFor); without one a net picture has none.
QCoro::Task<std::optional<QSize>> createImageSize(MyImageInfo info, QNetworkAccessManager* network);

// The size in a picture's bytes (its header is enough); none when it has none.
std::optional<QSize> sizeOfBytes(const QByteArray& data);

}  // namespace ImageSize
