/*
 * Hands files, addresses and the calculator to the desktop. QProcess starts programs detached, so
 * they keep running on their own, and QDesktopServices opens everything else.
 */
#include "ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace velmor {

bool OpenWithProgram(const QString& path) {
  const QFileInfo file(path);
  if (!file.exists() || file.isDir()) return false;
  // The program runs with its own folder as working directory.
  if (file.isExecutable()) return QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool OpenWebAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  // An address without a scheme is refused rather than guessed.
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

bool OpenDesktopCalculator() {
  for (const char* name : kDesktopCalculators) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // Only the first calculator found is tried; if it fails to start, no other is.
    if (!program.isEmpty()) return QProcess::startDetached(program, {});
  }
  return false;
}

}  // namespace velmor
