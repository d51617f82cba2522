// The contact register: the user's address book of persons, filed under
// contact classes in piperlink.
#pragma once

#include "ClassRegister.h"

class TfrmLinker : public TClassRegister {
  Q_OBJECT

 public:
  explicit TfrmLinker(QWidget* parent = nullptr);

  void RefreshContactList() { RefreshList(); }
};
