/*
 * Builds the template designer dialog: a top panel holding the 预览 button, with a TReportDesigner
 * filling the space below it. The first instance constructed registers itself in the global
 * ReportDesignForm, and clears that pointer when it is destroyed, so callers can reuse it or make
 * their own. ShowModal sizes and centres the window before exec. The preview button and every
 * close path first post the designer's pending edits into the attached report, and a close is
 * refused when the designer says it cannot close.
 */
#include "FormReportDesign.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ReportDesigner.h"
#include "ReportEngine.h"

// Only the first form constructed is stored here; later forms leave the pointer unchanged.
TReportDesignForm* ReportDesignForm = nullptr;

TReportDesignForm::TReportDesignForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReportDesignForm"));
  setWindowTitle(QStringLiteral("模板设计"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(696, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(6, 4, 6, 4);
  Button1 = new QPushButton(QStringLiteral("预览"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  // Not auto-default, so pressing Enter inside the designer does not start a preview.
  Button1->setAutoDefault(false);
  top->addWidget(Button1);
  top->addStretch(1);
  layout->addWidget(Panel1);
  RptDesigner = new velmor::report::TReportDesigner(this);
  RptDesigner->setObjectName(QStringLiteral("RptDesigner"));
  layout->addWidget(RptDesigner, 1);
  connect(Button1, &QPushButton::clicked, this, &TReportDesignForm::Button1Click);
  if (!ReportDesignForm) ReportDesignForm = this;
}

TReportDesignForm::~TReportDesignForm() {
  if (ReportDesignForm == this) ReportDesignForm = nullptr;
}

void TReportDesignForm::ShowModal() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The paper is drawn to scale: the window takes most of the screen it
    // has, never less than its designed size.
    const QRect available = screen->availableGeometry();
    // Example: on an available area of 1920×1040 the target is 1632×884, so a 696×480 window grows
    // to that size, and it is never larger than the available area.
    QRect frame(QPoint(), size().expandedTo(available.size() * 0.85).boundedTo(available.size()));
    frame.moveCenter(available.center());
    setGeometry(frame);
  }
  exec();
}

void TReportDesignForm::Button1Click() {
  // Posting first makes unposted edits part of the previewed report.
  if (RptDesigner->IsChanged()) RptDesigner->Post();
  if (velmor::report::TReportEngine* report = RptDesigner->Report()) report->PrintPreview(true, this);
}

bool TReportDesignForm::FormClose() {
  if (!RptDesigner->CanClose()) return false;
  if (RptDesigner->IsChanged()) RptDesigner->Post();
  return true;
}

void TReportDesignForm::done(int result) {
  // Every way of closing (the close box, Esc) comes here.
  if (!FormClose()) return;
  QDialog::done(result);
}
