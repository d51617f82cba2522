#include "OpenSaleBill.h"

#include <memory>

#include "uniData.h"
#include "uniSaleBill.h"

void OpenSaleBillModal(QWidget* owner, const QString& billInterID, krx::TKrxQuery* KrxQ1, krx::TKrxQuery* KrxQ2) {
  // The bill prints through the data module's print query, as the bill of
  // the main window does.
  auto bill = std::make_unique<TfrmSaleBill>(owner, KrxQ1, KrxQ2, frmData ? &frmData->KrxPRINT : nullptr);
  bill->BillInterID = billInterID;
  bill->ShowModal();
}
