/*
 * Helpers for window tests: screenshots, lists filled like loaded query results, the seed script's
 * path, a fresh initial database beside the test program, and MessageAnswers. MessageAnswers takes
 * over the global message responder for its lifetime, answering from a scripted list and recording
 * each request.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include "StringGrid.h"

namespace velmor::test {

void SaveScreenshot(QWidget* widget, const QString& suffix) {
  const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
  // Without SCREENSHOT_DIR, or with a null widget, nothing is saved.
  if (dir.isEmpty() || !widget) return;
  QDir().mkpath(dir);
  QString name = QString::fromLatin1(widget->metaObject()->className());
  if (!suffix.isEmpty()) name += QLatin1Char('-') + suffix;
  widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void FillList(StringGrid& grid, const QStringList& captions, const QList<QStringList>& rows) {
  // The extra column and row hold the row numbers and captions; for example, 2 captions and 3 rows
  // give a grid of 3 columns by 4 rows.
  grid.setColCount(static_cast<int>(captions.size()) + 1);
  grid.setRowCount(static_cast<int>(rows.size()) + 1);
  for (int c = 0; c < captions.size(); ++c) grid.setCell(c + 1, 0, captions[c]);
  for (int r = 0; r < rows.size(); ++r) {
    grid.setCell(0, r + 1, QString::number(r + 1));
    for (int c = 0; c < rows[r].size(); ++c) grid.setCell(c + 1, r + 1, rows[r][c]);
  }
}

QString SeedScriptPath() {
  // Without VELMOR_SOURCE_DIR the path is relative to the current directory.
  return QDir(qEnvironmentVariable("VELMOR_SOURCE_DIR", QStringLiteral("."))).filePath(QStringLiteral("data/cpbill.sql"));
}

bool InstallInitialDatabase() {
  const QString source = QDir(qEnvironmentVariable("VELMOR_PROGRAM_DIR")).filePath(QStringLiteral("data/cpbill"));
  const QDir appDir(QCoreApplication::applicationDirPath());
  if (!QFile::exists(source) || !appDir.mkpath(QStringLiteral("data"))) return false;
  const QString target = appDir.filePath(QStringLiteral("data/cpbill"));
  // QFile::copy does not overwrite an existing file, so the old copy is removed first.
  QFile::remove(target);
  // Owner read and write are set so the copy is writable even when the source file is read-only.
  return QFile::copy(source, target) && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

MessageAnswers::MessageAnswers(QList<QMessageBox::StandardButton> answers) : answers_(std::move(answers)) {
  SetMessageResponder([this](const MessageRequest& request) {
    asked_.append(request);
    if (answers_.isEmpty()) return QMessageBox::Ok;
    // The last answer repeats; for example, {Yes, No} answers Yes, then No for every later box.
    return answers_.size() > 1 ? answers_.takeFirst() : answers_.first();
  });
}

// Clearing the responder keeps the lambda, which captures this, from being called after the object
// is gone.
MessageAnswers::~MessageAnswers() { SetMessageResponder(nullptr); }

QStringList MessageAnswers::Texts() const {
  QStringList texts;
  for (const auto& r : asked_) texts << r.text;
  return texts;
}

}  // namespace velmor::test
