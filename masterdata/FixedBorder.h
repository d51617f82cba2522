// The border of the catalogue's and the registers' dialogs.
#pragma once

#include <QDialog>

namespace masterdata {

// A fixed single border: a title and a close button, no minimising or
// maximising; the dialog fixes its size once its controls are laid out.
inline void SetFixedBorder(QDialog* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
}

}  // namespace masterdata
