// Opening a bill from a list: a sale bill window of its own, resizable and
// centred on the desktop, shown modal until the user closes it.
#pragma once

#include <QString>

class QWidget;
namespace krx {
class TKrxQuery;
}

// Shows the bill whose FInterID is `billInterID` ("0": a new bill) and
// returns when its window was closed; the window is gone then.
void OpenSaleBillModal(QWidget* owner, const QString& billInterID, krx::TKrxQuery* KrxQ1, krx::TKrxQuery* KrxQ2);
