// Helpers of the report tests: acting in a modal window once it shows,
// reading a PDF's text with pdftotext (poppler-utils), and the template the
// build lays out beside the program.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace reporttest {

// Runs `act` once a modal window of class T is the active modal widget
// (looked for every 20 ms while the watch lives, at most 10 s).
class ModalWatch {
 public:
  bool ran = false;
  ~ModalWatch() { delete timer_; }

  template <typename T>
  static std::unique_ptr<ModalWatch> For(std::function<void(T*)> act) {
    auto watch = std::make_unique<ModalWatch>();
    ModalWatch* self = watch.get();
    self->timer_ = new QTimer;
    QObject::connect(self->timer_, &QTimer::timeout, [self, act] {
      if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
        self->timer_->stop();
        self->ran = true;
        act(window);
      } else if (++self->tries_ > 500) {
        self->timer_->stop();
      }
    });
    self->timer_->start(20);
    return watch;
  }

 private:
  QTimer* timer_ = nullptr;
  int tries_ = 0;
};

template <typename T>
std::unique_ptr<ModalWatch> WhenModal(std::function<void(T*)> act) {
  return ModalWatch::For<T>(std::move(act));
}

// Types the text into the widget key by key, as a keyboard does (any
// characters, unlike QTest::keyClicks).
inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The text of a PDF in reading order, pages separated by form feeds. A
// missing pdftotext fails the test that asks.
inline QString PdfText(const QString& path, bool layout = true) {
  QProcess process;
  QStringList arguments;
  if (layout) arguments << QStringLiteral("-layout");
  arguments << path << QStringLiteral("-");
  process.start(QStringLiteral("pdftotext"), arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    qWarning("pdftotext failed on %s: %s", qPrintable(path), process.readAllStandardError().constData());
    return QStringLiteral("<pdftotext failed>");
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A text without its blanks: how pdftotext spaces words is no concern of
// the tests, which compare what the page says.
inline QString Squeezed(QString text) {
  text.remove(QRegularExpression(QStringLiteral("[ \\t]")));
  return text;
}

// True when the PDF text holds `wanted`, blanks aside.
inline bool Holds(const QString& pdfText, const QString& wanted) { return Squeezed(pdfText).contains(Squeezed(wanted)); }

// The bill template the build lays out in the program directory.
inline QString ShippedTemplatePath() {
  return QDir(qEnvironmentVariable("VELMOR_PROGRAM_DIR")).filePath(QStringLiteral("销售单.grf"));
}

// Puts a copy of the shipped template into `dir`; false when there is none.
inline bool CopyShippedTemplate(const QString& dir) {
  const QString target = QDir(dir).filePath(QStringLiteral("销售单.grf"));
  QFile::remove(target);
  return QFile::copy(ShippedTemplatePath(), target) &&
         QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace reporttest
