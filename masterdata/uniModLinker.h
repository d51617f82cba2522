// The editor of one contact: four pages of free-text fields; the sex box
// offers 男 and 女, the other boxes nothing.
#pragma once

#include "RecordEditor.h"

class TfrmModLinker : public TRecordEditor {
  Q_OBJECT

 public:
  explicit TfrmModLinker(QWidget* parent = nullptr);

  // Edit mode: the contact's FItemID.
  int& ContactID = RecordID;
};
