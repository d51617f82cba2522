#include "OpenSaleBill.h"

#include <memory>

#include "uniSaleBill.h"

void OpenSaleBillModal(QWidget* owner, const QString& billInterID, krx::TKrxQuery* KrxQ1, krx::TKrxQuery* KrxQ2,
                       krx::TKrxQuery* KrxPRINT) {
  auto bill = std::make_unique<TfrmSaleBill>(owner, KrxQ1, KrxQ2, KrxPRINT);
  bill->BillInterID = billInterID;
  bill->ShowModal();
}
