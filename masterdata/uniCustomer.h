// The customer register: customer classes and the customers filed under
// them in picuslink, whose names, phones and addresses the sale bill reads.
#pragma once

#include "ClassRegister.h"

class TfrmCustomer : public TClassRegister {
  Q_OBJECT

 public:
  explicit TfrmCustomer(QWidget* parent = nullptr);

  void RefreshCustomerList() { RefreshList(); }
};
