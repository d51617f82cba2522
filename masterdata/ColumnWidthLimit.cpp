#include "ColumnWidthLimit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringEncoder>
#include <QTextCursor>
#include <QValidator>

#include "KrxField.h"
#include "RegisterSupport.h"

namespace {

class TColumnWidthValidator : public QValidator {
 public:
  TColumnWidthValidator(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
  // Returning Invalid rather than Intermediate makes the edit reject the keystroke or the paste
  // outright.
  State validate(QString& input, int&) const override {
    return StoredTextBytes(input) <= bytes_ ? Acceptable : Invalid;
  }

 private:
  int bytes_;
};

// A memo has no validator: a change that makes it too long is taken back.
void LimitMemo(QPlainTextEdit* memo, int bytes) {
  // `kept` starts as the memo's text at the time the limit is set and follows every change that
  // fits, so it always holds the last text within the limit.
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, bytes, kept = memo->toPlainText()]() mutable {
    const QString text = memo->toPlainText();
    if (StoredTextBytes(text) <= bytes) {
      kept = text;
      return;
    }
    // The cursor steps back by the number of characters the change added. Typing 3 characters at
    // position 10 leaves the cursor at 13; after the restore it is put back at 10.
    const int position = memo->textCursor().position() - static_cast<int>(text.size() - kept.size());
    // Signals are blocked so that putting the old text back does not run this handler again.
    const QSignalBlocker blocker(memo);
    memo->setPlainText(kept);
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(qBound(0, position, static_cast<int>(kept.size())));
    memo->setTextCursor(cursor);
  });
}

}  // namespace

int StoredTextBytes(const QString& text) {
  QStringEncoder encoder("GB18030");
  const QByteArray bytes = encoder.encode(text);
  return static_cast<int>(bytes.size());
}

void LimitToColumnWidths(const QString& table, const std::vector<std::pair<QString, QWidget*>>& controls) {
  krx::TKrxQuery& query = masterdata::WindowQuery();
  query.Close();
  // "where 1=2" returns no rows; only the field definitions are read.
  query.SetSQLText((QStringLiteral("select * from ") + table + QStringLiteral(" where 1=2")).toUtf8().toStdString());
  query.Open();
  for (const auto& [column, control] : controls) {
    const int bytes = query.FieldByName(column.toStdString()).Size();
    // A column size of 0 or less sets no limit on its control.
    if (bytes <= 0) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setValidator(new TColumnWidthValidator(bytes, edit));
    if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setValidator(new TColumnWidthValidator(bytes, combo));
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) LimitMemo(memo, bytes);
  }
  query.Close();
}
