#include "ZipReader.h"

#include <minizip/unzip.h>

#include <QFile>

namespace velmor {

namespace {

// Member names in a zip are compared without regard to case, as the parts
// of an Office package are.
constexpr int kCaseInsensitive = 2;

}  // namespace

ZipReader::ZipReader(const QString& path) { handle_ = unzOpen64(QFile::encodeName(path).constData()); }

ZipReader::~ZipReader() {
  if (handle_) unzClose(handle_);
}

bool ZipReader::contains(const QString& name) const {
  return handle_ && unzLocateFile(handle_, name.toUtf8().constData(), kCaseInsensitive) == UNZ_OK;
}

bool ZipReader::read(const QString& name, QByteArray* data, QString* why) const {
  data->clear();
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!handle_) return fail(QStringLiteral("不是有效的压缩文件"));
  if (unzLocateFile(handle_, name.toUtf8().constData(), kCaseInsensitive) != UNZ_OK)
    return fail(QStringLiteral("缺少 %1").arg(name));
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return fail(QStringLiteral("无法读取 %1").arg(name));
  if (info.uncompressed_size > static_cast<ZPOS64_T>(kMaxMemberSize))
    return fail(QStringLiteral("%1 过大").arg(name));
  if (unzOpenCurrentFile(handle_) != UNZ_OK) return fail(QStringLiteral("无法读取 %1").arg(name));
  // The size in the directory is only a hint; the bytes decide, within the limit.
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(info.uncompressed_size));
  char buffer[64 * 1024];
  int got = 0;
  while ((got = unzReadCurrentFile(handle_, buffer, sizeof buffer)) > 0) {
    if (bytes.size() + got > kMaxMemberSize) {
      unzCloseCurrentFile(handle_);
      return fail(QStringLiteral("%1 过大").arg(name));
    }
    bytes.append(buffer, got);
  }
  const int closed = unzCloseCurrentFile(handle_);
  if (got < 0 || closed != UNZ_OK) return fail(QStringLiteral("%1 已损坏").arg(name));
  *data = std::move(bytes);
  return true;
}

}  // namespace velmor
