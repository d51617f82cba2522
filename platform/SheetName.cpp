/*
 * Makes names that sheets accept. CleanSheetName replaces forbidden characters, CutToLength
 * shortens a name, and UniqueSheetName adds numbered suffixes until the name is not yet taken.
 */
#include "SheetName.h"

namespace velmor {

namespace {

QString CleanSheetName(const QString& raw, int position) {
  QString name;
  name.reserve(raw.size());
  for (QChar c : raw) {
    if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\' ||
        c.unicode() < 0x20)
      name += u'_';
    else
      name += c;
  }
  // A name may not begin or end with an apostrophe.
  if (name.startsWith(u'\'')) name[0] = u'_';
  if (name.endsWith(u'\'')) name[name.size() - 1] = u'_';
  // A name of only spaces also becomes Sheet<n>; position 0 gives Sheet1.
  if (name.trimmed().isEmpty()) name = QStringLiteral("Sheet%1").arg(position + 1);
  return name;
}

QString CutToLength(const QString& s, int length) {
  if (s.size() <= length) return s;
  int cut = length;
  // Cutting right after a high surrogate would leave half a character, so the cut moves back one
  // place and the name comes out one shorter.
  if (cut > 0 && s.at(cut - 1).isHighSurrogate()) --cut;
  return s.left(cut);
}

}  // namespace

QString UniqueSheetName(const QString& wanted, int position, const QStringList& taken) {
  const QString base = CleanSheetName(wanted, position);
  QString unique = CutToLength(base, kMaxSheetNameLength);
  for (int n = 2; taken.contains(unique, Qt::CaseInsensitive); ++n) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    // The base is shortened to leave room for the suffix: a taken 31-character name becomes its
    // first 27 characters plus " (2)".
    unique = CutToLength(base, kMaxSheetNameLength - static_cast<int>(suffix.size())) + suffix;
  }
  return unique;
}

}  // namespace velmor
