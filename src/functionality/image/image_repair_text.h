#pragma once

#include "functionality/image/image_repair.h"

#include <QString>

// Where a broken picture sits, as the repair page names it: "2024-03-05 · 早 · 计划 · 第 2 张图片".
QString imageRepairLocation(const BrokenImageReference& reference);
// What went wrong with a picture, for a failure code of the scan.
QString imageRepairReason(const QString& code);
