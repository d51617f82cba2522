// The editor of one customer: three pages of free-text fields, the group
// box offering the groups already in use.
#pragma once

#include "RecordEditor.h"

class TfrmModCustomer : public TRecordEditor {
  Q_OBJECT

 public:
  explicit TfrmModCustomer(QWidget* parent = nullptr);

  // Edit mode: the customer's FItemID.
  int& CustomerID = RecordID;
};
