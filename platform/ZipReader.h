// Reads the members of a zip archive (an .xlsx workbook is one) into memory
// through minizip.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmor {

class ZipReader {
 public:
  // A member larger than this is refused rather than read into memory.
  static constexpr qint64 kMaxMemberSize = 512LL * 1024 * 1024;

  explicit ZipReader(const QString& path);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // False when the file is missing or not a zip archive.
  bool isOpen() const { return handle_ != nullptr; }
  // Whether a member of that name exists (names compared ignoring case).
  bool contains(const QString& name) const;
  // The uncompressed bytes of the member. False, with *why set, when it is
  // missing, damaged (checksum) or too large.
  bool read(const QString& name, QByteArray* data, QString* why) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace velmor
