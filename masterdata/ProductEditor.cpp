/*
 * Base for the product catalogue dialogs: a show from code fills the dialog through the subclass's
 * FormShow, Refuse reports a failed check, and Save runs a subclass's checks and write, accepting
 * with Saved set only when they answer true.
 */
#include "ProductEditor.h"

#include <QShowEvent>
#include <exception>

#include "KrxQuery.h"
#include "MessageBox.h"

TProductEditor::TProductEditor(krx::TKrxQuery& q1, krx::TKrxQuery& q2, QWidget* parent)
    : QDialog(parent), KrxQ1(q1), KrxQ2(q2) {}

void TProductEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

bool TProductEditor::Refuse(const QString& message, QWidget* control) {
  velmor::ShowInfo(this, message);
  control->setFocus();
  return false;
}

void TProductEditor::Save(const std::function<bool()>& write) {
  try {
    if (!write()) return;
  } catch (const std::exception& e) {
    KrxQ1.Close();
    velmor::ShowError(this, QString::fromStdString(e.what()));
    return;
  }
  Saved = true;
  accept();
}
