// The report designer on its own: moving and resizing with the mouse and
// the keys, bands and columns dragged to size, the property panel and its
// name lists, adding and deleting items, the column and paper dialogs, and
// the changed flag, committing, saving and closing.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "ReportColumnsDialog.h"
#include "ReportDesignCanvas.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportPaperDialog.h"
#include "ReportPropertyPanel.h"
#include "ReportTemplateFile.h"
#include "ReportTestSupport.h"
#include "TestSupport.h"

using namespace velmor::report;
using velmor::test::MessageAnswers;

class TestReportDesigner : public QObject {
  Q_OBJECT

 private:
  // Temporary folder holding the copied template. Each init replaces it, and the saving tests
  // reload the file from here.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TReportEngine> engine_;
  // The designer keeps the pointer to engine_ it gets from AttachReport, which is why cleanup
  // destroys the designer first.
  std::unique_ptr<TReportDesigner> designer_;

  // This is the copy that init loads; the saving tests read it back with LoadTemplateFile to see
  // whether an edit reached the disk.
  QString TemplatePath() const { return dir_->filePath(QStringLiteral("销售单.grf")); }
  TReportDesignModel& Model() { return designer_->Model(); }
  TReportDesignCanvas* Canvas() { return designer_->Canvas(); }
  TReportPropertyPanel* Panel() { return designer_->Panel(); }
  // Searches the band's items in order and returns the index of the first item with that name, or
  // -1 when none has it, as after the Delete key.
  int ItemNamed(BandKind band, const QString& name) {
    const std::vector<ReportItem>& items = Model().Template().Band(band).items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].name == name) return static_cast<int>(i);
    return -1;
  }
  // Bounds-checked with at(), so an index of -1 from ItemNamed, cast to a huge size_t, throws
  // std::out_of_range instead of reading past the vector.
  const ReportItem& Item(BandKind band, int index) { return Model().Template().Band(band).items.at(static_cast<size_t>(index)); }
  QPoint Px(QPointF at) { return at.toPoint(); }
  // Drags by whole pixels, so the distance is `by` within half a pixel.
  void Drag(QPointF from, QPointF by) {
    const QPoint start = from.toPoint();
    const QPoint step = by.toPoint();
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, start);
    // A move halfway between press and release shows the canvas a drag in progress before the
    // final position.
    QTest::mouseMove(Canvas(), start + step / 2);
    QTest::mouseMove(Canvas(), start + step);
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, start + step);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // QVERIFY2 stops the test with this message if the template could not be copied into the
    // folder.
    QVERIFY2(reporttest::CopyShippedTemplate(dir_->path()), "the build laid out no 销售单.grf");
    engine_ = std::make_unique<TReportEngine>();
    QVERIFY(engine_->LoadFromFile(TemplatePath()));
    // All three parameters get an empty string before the designer attaches; the panel test
    // expects exactly these three names, in this order, in its parameter list.
    for (const char* name : {"客户", "单号", "总金额"}) engine_->ParameterByName(QString::fromUtf8(name)).SetAsString(QString());
    designer_ = std::make_unique<TReportDesigner>();
    designer_->resize(1000, 700);
    designer_->AttachReport(engine_.get());
    designer_->show();
    // Mouse and key events are sent only after the window is mapped, so they reach the canvas.
    QVERIFY(QTest::qWaitForWindowExposed(designer_.get()));
  }
  void cleanup() {
    designer_.reset();
    engine_.reset();
  }

  void itemsMoveAndResizeWithTheMouseInHalfMillimetres() {
    const int title = ItemNamed(BandKind::PageHeader, QStringLiteral("标题"));
    const ReportItem before = Item(BandKind::PageHeader, title);
    // At 4 px per mm, 10.1 mm is 40.4 px and 3.9 mm is 15.6 px; Drag rounds these to 40 and 16 px,
    // which are exactly 10 mm and 4 mm.
    Canvas()->SetPixelsPerMm(4);
    const double s = Canvas()->PixelsPerMm();
    // Dragging 10.1 mm right and 3.9 mm down lands on 10 and 4.
    Drag(Canvas()->ItemRect(BandKind::PageHeader, title).center(), QPointF(10.1 * s, 3.9 * s));
    QCOMPARE(Model().Selection(), DesignSelection::OfItem(BandKind::PageHeader, title));
    QCOMPARE(Item(BandKind::PageHeader, title).x, before.x + 10);
    QCOMPARE(Item(BandKind::PageHeader, title).y, before.y + 4);
    // The lower right handle makes it 5 mm wider and 2 mm taller.
    Drag(Canvas()->ItemRect(BandKind::PageHeader, title).bottomRight(), QPointF(5 * s, 2 * s));
    QCOMPARE(Item(BandKind::PageHeader, title).w, before.w + 5);
    QCOMPARE(Item(BandKind::PageHeader, title).h, before.h + 2);
    // Resizing from the lower right handle leaves the left edge where the move put it.
    QCOMPARE(Item(BandKind::PageHeader, title).x, before.x + 10);
    // The left handle keeps the right edge where it is.
    const QRectF rect = Canvas()->ItemRect(BandKind::PageHeader, title);
    Drag(QPointF(rect.left(), rect.center().y()), QPointF(-3 * s, 0));
    // The left edge moves 3 mm to the left, so x goes from before.x + 10 to before.x + 7 and the
    // width goes from before.w + 5 to before.w + 8.
    QCOMPARE(Item(BandKind::PageHeader, title).x, before.x + 7);
    QCOMPARE(Item(BandKind::PageHeader, title).w, before.w + 8);
    // A click on the paper beside every item selects the band.
    const QRectF footer = Canvas()->BandBody(BandKind::PageFooter);
    // The click lands two pixels in from the right end of the footer body, at mid height.
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, Px(QPointF(footer.right() - 2, footer.center().y())));
    QCOMPARE(Model().Selection(), DesignSelection::OfBand(BandKind::PageFooter));
    QCOMPARE(Panel()->lKind->text(), QStringLiteral("区域：页脚"));
  }

  void theArrowKeysMoveAndShiftResizes() {
    const int title = ItemNamed(BandKind::PageHeader, QStringLiteral("标题"));
    const ReportItem before = Item(BandKind::PageHeader, title);
    Model().Select(DesignSelection::OfItem(BandKind::PageHeader, title));
    Canvas()->setFocus();
    // Two Right presses add 1 mm to x in all; Up and Ctrl+Down together change y by -0.4 mm;
    // Shift+Left narrows the width by 0.5 mm without moving x.
    QTest::keyClick(Canvas(), Qt::Key_Right);
    QTest::keyClick(Canvas(), Qt::Key_Right);
    QTest::keyClick(Canvas(), Qt::Key_Up);
    QTest::keyClick(Canvas(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(Canvas(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(Item(BandKind::PageHeader, title).x, before.x + 1);
    // QCOMPARE on doubles compares fuzzily, so before.y - 0.4 matches despite binary rounding.
    QCOMPARE(Item(BandKind::PageHeader, title).y, before.y - 0.4);
    QCOMPARE(Item(BandKind::PageHeader, title).w, before.w - 0.5);
    QCOMPARE(Panel()->edLeft->value(), before.x + 1);  // the panel follows
    // Delete removes the selected item from its band, so the name lookup then finds nothing.
    QTest::keyClick(Canvas(), Qt::Key_Delete);
    QCOMPARE(ItemNamed(BandKind::PageHeader, QStringLiteral("标题")), -1);
  }

  void bandsAndColumnsAreDraggedToSize() {
    const double s = Canvas()->PixelsPerMm();
    const double header = Model().Template().pageHeader.height;
    const QRectF body = Canvas()->BandBody(BandKind::PageHeader);
    // Grabs the bottom edge of the page header body at mid width and pulls it 6 mm down, which
    // must add exactly 6 mm to the band height.
    Drag(QPointF(body.center().x(), body.bottom()), QPointF(0, 6 * s));
    QCOMPARE(Model().Template().pageHeader.height, header + 6);
    // The table's first column edge sits after its width, from the table's left.
    const DetailTable& table = Model().Template().detail;
    const double first = table.columns.front().width;
    const QPointF origin = Canvas()->BandOrigin(BandKind::Detail);
    // The pointer lands on the first column's edge, 2 mm below the detail band's origin, and drags
    // it 4 mm to the right, widening that column by 4 mm.
    Drag(origin + QPointF((table.x + first) * s, 2 * s), QPointF(4 * s, 0));
    QCOMPARE(Model().Template().detail.columns.front().width, first + 4);
    // Dragging a column edge leaves the whole table selected.
    QCOMPARE(Model().Selection().kind, DesignSelection::Kind::Table);
  }

  void thePanelEditsTheItemAndOffersTheNamesInLists() {
    const int customer = ItemNamed(BandKind::PageHeader, QStringLiteral("客户"));
    Model().Select(DesignSelection::OfItem(BandKind::PageHeader, customer));
    // The lists hold the report's parameters and its columns' fields.
    QStringList parameters;
    // The loop starts at 1 because index 0 is no parameter: it is the entry the list returns to
    // after each insertion.
    for (int i = 1; i < Panel()->cbParameter->count(); ++i) parameters << Panel()->cbParameter->itemText(i);
    QCOMPARE(parameters, (QStringList{"客户", "单号", "总金额"}));
    QVERIFY(Panel()->cbField->findText(QStringLiteral("产品名称")) > 0);
    Panel()->edText->setFocus();
    Panel()->edText->selectAll();
    reporttest::TypeText(Panel()->edText, QStringLiteral("单号："));
    // Index 2 is 单号; after the typed text 单号：, the panel appends the placeholder {单号} to the item
    // text.
    Panel()->cbParameter->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which only user interaction emits, so the signal is
    // emitted by hand to run the panel's insertion.
    emit Panel()->cbParameter->activated(2);
    QCOMPARE(Item(BandKind::PageHeader, customer).text, QStringLiteral("单号：{单号}"));
    QCOMPARE(Panel()->cbParameter->currentIndex(), 0);
    // Each of these controls writes straight into the selected item, with no separate apply step.
    Panel()->edLeft->setValue(12.5);
    // Index 2 of the alignment list maps to HAlign::Right.
    Panel()->cbAlign->setCurrentIndex(2);
    Panel()->cbFormat->setEditText(QStringLiteral("0.00"));
    Panel()->cbBold->setChecked(true);
    const ReportItem& item = Item(BandKind::PageHeader, customer);
    QCOMPARE(item.x, 12.5);
    QCOMPARE(item.align, HAlign::Right);
    QCOMPARE(item.format, QStringLiteral("0.00"));
    QVERIFY(item.font.bold);
    // The table's own settings.
    Model().Select(DesignSelection::OfBand(BandKind::Detail));
    Panel()->edRowHeight->setValue(7.5);
    Panel()->cbFillEmptyRows->setChecked(false);
    QCOMPARE(Model().Template().detail.rowHeight, 7.5);
    QVERIFY(!Model().Template().detail.fillEmptyRows);
  }

  void itemsAreAddedAndDeletedAndColumnsAndPaperEdited() {
    Model().Select(DesignSelection::OfBand(BandKind::ReportFooter));
    const size_t footerItems = Model().Template().reportFooter.items.size();
    // Each action adds one item of its kind to the selected report footer band.
    for (const char* action : {"actAddText", "actAddLine", "actAddRect", "actAddBarcode"})
      designer_->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    const std::vector<ReportItem>& items = Model().Template().reportFooter.items;
    QCOMPARE(items.size(), footerItems + 4);
    QCOMPARE(items.back().type, ItemType::Barcode);
    // A new barcode item starts with the 单号 parameter placeholder as its text.
    QCOMPARE(items.back().text, QStringLiteral("{单号}"));
    designer_->findChild<QAction*>(QStringLiteral("actDelete"))->trigger();
    QCOMPARE(Model().Template().reportFooter.items.size(), footerItems + 3);

    const size_t columns = Model().Template().detail.columns.size();
    // The callback runs on the columns dialog once EditColumns shows it modally, and ran records
    // that it did.
    auto columnsShown = reporttest::WhenModal<TReportColumnsDialog>([](TReportColumnsDialog* dialog) {
      auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("gridColumns"));
      grid->selectRow(0);
      // Moves the selected first row one place down, behind the second.
      dialog->MoveColumn(1);  // 序号 after 产品名称
      grid->selectRow(grid->rowCount() - 1);
      dialog->AddColumn();
      // The new row's field cell is a combo box widget, and its caption is a plain table item.
      static_cast<QComboBox*>(grid->cellWidget(grid->rowCount() - 1, 0))->setCurrentText(QStringLiteral("颜色"));
      grid->item(grid->rowCount() - 1, 1)->setText(QStringLiteral("主色"));
      dialog->accept();
    });
    // Blocks until the callback's accept closes the dialog, then applies the edited grid to the
    // template.
    designer_->EditColumns();
    QVERIFY(columnsShown->ran);
    const std::vector<TableColumn>& edited = Model().Template().detail.columns;
    QCOMPARE(edited.size(), columns + 1);
    QCOMPARE(edited[0].caption, QStringLiteral("产品名称"));
    QCOMPARE(edited[1].caption, QStringLiteral("序号"));
    QCOMPARE(edited.back().field, QStringLiteral("颜色"));
    QCOMPARE(edited.back().caption, QStringLiteral("主色"));

    auto paperShown = reporttest::WhenModal<TReportPaperDialog>([](TReportPaperDialog* dialog) {
      dialog->cbPaper->setCurrentText(QStringLiteral("A4"));
      // Index 1 is landscape, so the A4 page is reported as 297 by 210 mm, with width and height
      // swapped.
      dialog->cbOrientation->setCurrentIndex(1);
      dialog->edMarginLeft->setValue(15);
      dialog->accept();
    });
    designer_->EditPaper();
    QVERIFY(paperShown->ran);
    const Paper& paper = Model().Template().paper;
    QCOMPARE(paper.name, QStringLiteral("A4"));
    QCOMPARE(paper.PageSize(), QSizeF(297, 210));
    QCOMPARE(paper.left, 15.0);
  }

  // Two flags: IsChanged means the designer holds edits not yet posted to the engine, and
  // IsModified means the engine's template is not yet saved to the file.
  void theChangedFlagCommitsAndSavingWritesTheFile() {
    QVERIFY(!designer_->IsChanged());
    QVERIFY(!designer_->IsModified());
    const ReportTemplate loaded = engine_->Template();
    const int title = ItemNamed(BandKind::PageHeader, QStringLiteral("标题"));
    Model().Select(DesignSelection::OfItem(BandKind::PageHeader, title));
    Canvas()->setFocus();
    QTest::keyClick(Canvas(), Qt::Key_Right);
    QVERIFY(designer_->IsChanged());
    QCOMPARE(engine_->Template(), loaded);  // not yet in the report
    // Post copies the model into the engine and clears IsChanged, but writes nothing to disk.
    designer_->Post();
    QVERIFY(!designer_->IsChanged());
    QCOMPARE(engine_->Template(), Model().Template());
    QCOMPARE(LoadTemplateFile(TemplatePath()), loaded);  // nor in the file

    // Closing with unsaved edits asks; Cancel stays, No leaves the file.
    MessageAnswers cancel({QMessageBox::Cancel});
    QVERIFY(!designer_->CanClose());
    QCOMPARE(cancel.Texts(), QStringList{QStringLiteral("打印模板已修改，是否保存？")});
    MessageAnswers yes({QMessageBox::Yes});
    // Yes saves the template to its file, clears IsModified and lets the designer close.
    QVERIFY(designer_->CanClose());
    QVERIFY(!designer_->IsModified());
    QCOMPARE(LoadTemplateFile(TemplatePath()), Model().Template());
    // With nothing left to save, CanClose asks no question at all.
    MessageAnswers none;
    QVERIFY(designer_->CanClose());
    QCOMPARE(none.Texts(), QStringList());
  }

  void aTemplateThatCannotBeLoadedStartsAnEmptyDesign() {
    TReportEngine missing;
    // The file does not exist, so loading fails; the test uses LoadError and FileName below.
    QVERIFY(!missing.LoadFromFile(dir_->filePath(QStringLiteral("无此模板.grf"))));
    MessageAnswers answers;
    designer_->AttachReport(&missing);
    // Attaching a report that failed to load shows one message, which starts with the load error,
    // and then opens an empty design.
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY(answers.Texts().front().startsWith(missing.LoadError()));
    QVERIFY(Model().Template().pageHeader.items.empty());
    // The new text item lands in the page header band, as the reload below counts.
    designer_->AddItem(ItemType::Text);
    // Save writes to the engine's file name even though that file never loaded.
    QVERIFY(designer_->Save());
    QCOMPARE(LoadTemplateFile(missing.FileName()).pageHeader.items.size(), size_t{1});
  }
};

QTEST_MAIN(TestReportDesigner)
#include "test_reportdesigner.moc"
