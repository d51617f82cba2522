// What the three editors of the product catalogue share: the queries they
// work on, the mode their opener sets and the saved flag it reads, and how
// a confirmed dialog ends: written and closed, or kept open with a message.
#pragma once

#include <QDialog>
#include <functional>

namespace krx {
class TKrxQuery;
}

class TProductEditor : public QDialog {
  Q_OBJECT

 public:
  // Set by the opener before the dialog is shown.
  bool AddMode = true;
  // True once the dialog has written to the database.
  bool Saved = false;

  // Fills the dialog for its mode when it is shown.
  virtual void FormShow() = 0;

 protected:
  // Statements run on KrxQ1; the shared routines read on KrxQ2.
  TProductEditor(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent);

  void showEvent(QShowEvent* event) override;

  // Shows a refusal and puts the focus where it can be mended; false.
  bool Refuse(const QString& message, QWidget* control);
  // Runs the checks that read the database and the write: when `write`
  // answers true the dialog is saved and closes; an engine error is shown
  // and the dialog stays open with the user's input.
  void Save(const std::function<bool()>& write);

  krx::TKrxQuery& KrxQ1;
  krx::TKrxQuery& KrxQ2;
};
