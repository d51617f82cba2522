// The program entry: the single-instance guard first, then the data module,
// the notice window, the main window and the template designer, then the
// message loop.
#include "FormReportDesign.h"
#include "MessageBox.h"
#include "MultInst.h"
#include "VelmorApplication.h"
#include "uniData.h"
#include "uniMain.h"
#include "uniShowMessage.h"
#ifdef VELMOR_WIDGET_PROBE
#include "WidgetProbe.h"
#endif

int main(int argc, char* argv[]) {
  TVelmorApplication app(argc, argv);
#ifdef VELMOR_WIDGET_PROBE
  velmor::probe::StartFromEnvironment();
#endif

  TMultInst guard;
  switch (guard.Run()) {
    case velmor::InstanceChannel::Outcome::AnsweredByRunning: return 0;
    case velmor::InstanceChannel::Outcome::NoAnswer:
      velmor::ShowError(nullptr, kNoAnswerMessage);
      return 1;
    case velmor::InstanceChannel::Outcome::FirstInstance: break;
  }

  TfrmData data;
  TfrmSHOWMESSAGE notice;  // kept ready, hidden, for notices
  TfrmMain main;
  TReportDesignForm designer;  // kept ready, hidden, for 编辑打印模板
  guard.SetMainWindow(&main);
  main.showMaximized();
  return app.exec();
}
