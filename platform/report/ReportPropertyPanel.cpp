/*
 * A side panel that edits whatever TReportDesignModel has selected: one report item, a band's
 * height, or the detail table's settings. The constructor builds every row once in a single
 * QFormLayout and connects each editor to a model change through EditSelectedItem or Edit.
 * Refresh, run on the model's changed and selectionChanged signals, shows only the rows that fit
 * the selection and loads their values. The refreshing_ flag stays raised for the whole of
 * Refresh, so the change signals that loading fires are not sent back as edits. The parameter and
 * field combos insert placeholders into the item's text instead of holding a value.
 */
#include "ReportPropertyPanel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "MessageBox.h"

namespace velmor::report {

namespace {

// The item is dereferenced for the Item kind, so it must not be null then; the other kinds never
// touch it.
QString KindCaption(const DesignSelection& selection, const ReportItem* item) {
  switch (selection.kind) {
    case DesignSelection::Kind::None: return QStringLiteral("（未选择）");
    case DesignSelection::Kind::Band: return QStringLiteral("区域：") + BandCaption(selection.band);
    case DesignSelection::Kind::Table: return QStringLiteral("明细表格");
    case DesignSelection::Kind::Item: break;
  }
  switch (item->type) {
    case ItemType::Text: return QStringLiteral("文本");
    case ItemType::Line: return QStringLiteral("直线");
    case ItemType::Rect: return QStringLiteral("矩形");
    case ItemType::Picture: return QStringLiteral("图片");
    case ItemType::Barcode: return QStringLiteral("条码");
  }
  return QString();
}

// Sets the object name and returns the same pointer, so creating and naming fit in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TReportPropertyPanel::TReportPropertyPanel(TReportDesignModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("PropertyPanel"));
  form_ = new QFormLayout(this);
  form_->setContentsMargins(6, 6, 6, 6);
  form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  lKind = Named(new QLabel(this), "lKind");
  QFont bold = lKind->font();
  bold.setBold(true);
  lKind->setFont(bold);
  // The heading takes row 0 across both columns; ShowRows starts at row 1, so the heading never
  // hides.
  form_->addRow(lKind);
  edName = Named(new QLineEdit(this), "edName");
  form_->addRow(QStringLiteral("名称:"), edName);
  edText = Named(new QLineEdit(this), "edText");
  edText->setToolTip(QStringLiteral("{参数名} 为参数，[字段名] 为明细字段，{#页码} {#总页数} 为页码"));
  form_->addRow(QStringLiteral("内容:"), edText);
  cbParameter = Named(new QComboBox(this), "cbParameter");
  form_->addRow(QStringLiteral("参数:"), cbParameter);
  cbField = Named(new QComboBox(this), "cbField");
  form_->addRow(QStringLiteral("字段:"), cbField);
  edFontFamily = Named(new QFontComboBox(this), "edFontFamily");
  edFontFamily->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  edFontFamily->setMinimumContentsLength(10);
  form_->addRow(QStringLiteral("字体:"), edFontFamily);
  // A floor of 0 makes 0 show as "默认" in place of a number.
  edFontSize = MakeLength("edFontSize", 0);
  edFontSize->setSuffix(QStringLiteral(" 磅"));
  edFontSize->setSpecialValueText(QStringLiteral("默认"));
  form_->addRow(QStringLiteral("字号:"), edFontSize);
  auto* style = new QWidget(this);
  style->setObjectName(QStringLiteral("pStyle"));
  auto* styleLayout = new QHBoxLayout(style);
  styleLayout->setContentsMargins(0, 0, 0, 0);
  cbBold = Named(new QCheckBox(QStringLiteral("粗体"), style), "cbBold");
  cbItalic = Named(new QCheckBox(QStringLiteral("斜体"), style), "cbItalic");
  cbWrap = Named(new QCheckBox(QStringLiteral("自动换行"), style), "cbWrap");
  styleLayout->addWidget(cbBold);
  styleLayout->addWidget(cbItalic);
  styleLayout->addWidget(cbWrap);
  // The three check boxes share one row, matched by ShowRows through its field widget pStyle, so
  // they show and hide together. Refresh finds that widget by its name.
  form_->addRow(QString(), style);
  cbAlign = Named(new QComboBox(this), "cbAlign");
  cbAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
  form_->addRow(QStringLiteral("水平:"), cbAlign);
  cbVAlign = Named(new QComboBox(this), "cbVAlign");
  cbVAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
  form_->addRow(QStringLiteral("垂直:"), cbVAlign);
  edLeft = MakeLength("edLeft");
  form_->addRow(QStringLiteral("左:"), edLeft);
  edTop = MakeLength("edTop");
  form_->addRow(QStringLiteral("上:"), edTop);
  edWidth = MakeLength("edWidth");
  form_->addRow(QStringLiteral("宽:"), edWidth);
  edHeight = MakeLength("edHeight");
  form_->addRow(QStringLiteral("高:"), edHeight);
  // A border of 0 shows as "无".
  edBorder = MakeLength("edBorder", 0);
  edBorder->setSpecialValueText(QStringLiteral("无"));
  form_->addRow(QStringLiteral("边框/线宽:"), edBorder);
  cbFormat = Named(new QComboBox(this), "cbFormat");
  // Editable so any pattern can be typed; the empty first entry stands for no format.
  cbFormat->setEditable(true);
  cbFormat->addItems({QString(), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("0.##"),
                      QStringLiteral("#,##0.00"), QStringLiteral("¥#,##0.00")});
  cbFormat->setToolTip(QStringLiteral("数字格式：0 整数，0.00 两位小数，0.## 最多两位小数，#,##0.00 千分位"));
  form_->addRow(QStringLiteral("数字格式:"), cbFormat);
  cbSymbology = Named(new QComboBox(this), "cbSymbology");
  cbSymbology->addItems(BarcodeSymbologies());
  form_->addRow(QStringLiteral("条码类型:"), cbSymbology);
  cbShowText = Named(new QCheckBox(QStringLiteral("显示文字"), this), "cbShowText");
  form_->addRow(QString(), cbShowText);
  btnImage = Named(new QPushButton(QStringLiteral("选择图片…"), this), "btnImage");
  form_->addRow(QString(), btnImage);
  edBandHeight = MakeLength("edBandHeight", 0);
  form_->addRow(QStringLiteral("区域高度:"), edBandHeight);
  edTableLeft = MakeLength("edTableLeft");
  form_->addRow(QStringLiteral("表格左:"), edTableLeft);
  edCaptionHeight = MakeLength("edCaptionHeight", 0);
  form_->addRow(QStringLiteral("标题行高:"), edCaptionHeight);
  // Unlike the other table heights, the row height has a floor of 1 mm.
  edRowHeight = MakeLength("edRowHeight", 1);
  form_->addRow(QStringLiteral("行高:"), edRowHeight);
  edTableFontSize = MakeLength("edTableFontSize", 0);
  edTableFontSize->setSuffix(QStringLiteral(" 磅"));
  edTableFontSize->setSpecialValueText(QStringLiteral("默认"));
  form_->addRow(QStringLiteral("表格字号:"), edTableFontSize);
  edLineWidth = MakeLength("edLineWidth", 0);
  edLineWidth->setSpecialValueText(QStringLiteral("无"));
  form_->addRow(QStringLiteral("表格线宽:"), edLineWidth);
  cbFillEmptyRows = Named(new QCheckBox(QStringLiteral("未满页时空表格补齐"), this), "cbFillEmptyRows");
  cbFillEmptyRows->setToolTip(QStringLiteral("程序打印单据时以系统设置“是否空表格补齐”为准"));
  form_->addRow(QString(), cbFillEmptyRows);
  btnColumns = Named(new QPushButton(QStringLiteral("编辑列…"), this), "btnColumns");
  form_->addRow(QString(), btnColumns);

  // ---- applying what the user changes ----
  auto item = [this](const std::function<void(ReportItem&)>& change) {
    if (!refreshing_) model_.EditSelectedItem(change);
  };
  auto report = [this](const std::function<void(ReportTemplate&)>& change) {
    if (!refreshing_) model_.Edit(change);
  };
  // textEdited fires only on the user's typing, not on setText in Refresh, and each keystroke
  // makes one model edit.
  connect(edName, &QLineEdit::textEdited, this, [item](const QString& t) { item([&](ReportItem& i) { i.name = t; }); });
  connect(edText, &QLineEdit::textEdited, this, [item](const QString& t) { item([&](ReportItem& i) { i.text = t; }); });
  // activated fires even when the same entry is chosen again. Index 0 is the prompt, and resetting
  // to it lets the combo act as a menu, so the same name can be inserted twice.
  connect(cbParameter, &QComboBox::activated, this, [this](int index) {
    if (index > 0) Insert(QLatin1Char('{') + cbParameter->itemText(index) + QLatin1Char('}'));
    cbParameter->setCurrentIndex(0);
  });
  connect(cbField, &QComboBox::activated, this, [this](int index) {
    if (index > 0) Insert(QLatin1Char('[') + cbField->itemText(index) + QLatin1Char(']'));
    cbField->setCurrentIndex(0);
  });
  connect(edFontFamily, &QFontComboBox::currentFontChanged, this, [this, item](const QFont& font) {
    // A family equal to the template's font is stored as empty, so the item follows the template.
    // Example: with a template font of 宋体, choosing 宋体 stores "".
    const QString family = font.family() == model_.Template().font.family ? QString() : font.family();
    item([&](ReportItem& i) { i.font.family = family; });
  });
  connect(edFontSize, &QDoubleSpinBox::valueChanged, this, [item](double v) { item([&](ReportItem& i) { i.font.size = v; }); });
  connect(cbBold, &QCheckBox::toggled, this, [item](bool on) { item([&](ReportItem& i) { i.font.bold = on; }); });
  connect(cbItalic, &QCheckBox::toggled, this, [item](bool on) { item([&](ReportItem& i) { i.font.italic = on; }); });
  connect(cbWrap, &QCheckBox::toggled, this, [item](bool on) { item([&](ReportItem& i) { i.wrap = on; }); });
  // The combo's index is cast straight to the enum, so the order of the combo's entries must match
  // the enum's values; the same holds for the vertical combo.
  connect(cbAlign, &QComboBox::currentIndexChanged, this,
          [item](int index) { item([&](ReportItem& i) { i.align = static_cast<HAlign>(index); }); });
  connect(cbVAlign, &QComboBox::currentIndexChanged, this,
          [item](int index) { item([&](ReportItem& i) { i.valign = static_cast<VAlign>(index); }); });
  connect(edLeft, &QDoubleSpinBox::valueChanged, this, [item](double v) { item([&](ReportItem& i) { i.x = v; }); });
  connect(edTop, &QDoubleSpinBox::valueChanged, this, [item](double v) { item([&](ReportItem& i) { i.y = v; }); });
  connect(edWidth, &QDoubleSpinBox::valueChanged, this, [item](double v) { item([&](ReportItem& i) { i.w = v; }); });
  connect(edHeight, &QDoubleSpinBox::valueChanged, this, [item](double v) { item([&](ReportItem& i) { i.h = v; }); });
  connect(edBorder, &QDoubleSpinBox::valueChanged, this, [item](double v) { item([&](ReportItem& i) { i.border = v; }); });
  // Fires on each keystroke and on picking a list entry; the pattern is stored trimmed.
  connect(cbFormat, &QComboBox::editTextChanged, this,
          [item](const QString& t) { item([&](ReportItem& i) { i.format = t.trimmed(); }); });
  connect(cbSymbology, &QComboBox::currentTextChanged, this,
          [item](const QString& t) { item([&](ReportItem& i) { i.symbology = t; }); });
  connect(cbShowText, &QCheckBox::toggled, this, [item](bool on) { item([&](ReportItem& i) { i.showText = on; }); });
  connect(btnImage, &QPushButton::clicked, this, &TReportPropertyPanel::ChooseImage);
  // The band is read from the selection at the moment of the change, not when the connection was
  // made.
  connect(edBandHeight, &QDoubleSpinBox::valueChanged, this, [this, report](double v) {
    const BandKind band = model_.Selection().band;
    report([&](ReportTemplate& r) { r.Band(band).height = v; });
  });
  connect(edTableLeft, &QDoubleSpinBox::valueChanged, this, [report](double v) { report([&](ReportTemplate& r) { r.detail.x = v; }); });
  connect(edCaptionHeight, &QDoubleSpinBox::valueChanged, this,
          [report](double v) { report([&](ReportTemplate& r) { r.detail.captionHeight = v; }); });
  connect(edRowHeight, &QDoubleSpinBox::valueChanged, this,
          [report](double v) { report([&](ReportTemplate& r) { r.detail.rowHeight = v; }); });
  connect(edTableFontSize, &QDoubleSpinBox::valueChanged, this,
          [report](double v) { report([&](ReportTemplate& r) { r.detail.font.size = v; }); });
  connect(edLineWidth, &QDoubleSpinBox::valueChanged, this,
          [report](double v) { report([&](ReportTemplate& r) { r.detail.lineWidth = v; }); });
  connect(cbFillEmptyRows, &QCheckBox::toggled, this,
          [report](bool on) { report([&](ReportTemplate& r) { r.detail.fillEmptyRows = on; }); });
  // The panel does not edit columns itself; the click is passed on as editColumnsRequested.
  connect(btnColumns, &QPushButton::clicked, this, &TReportPropertyPanel::editColumnsRequested);

  connect(&model_, &TReportDesignModel::changed, this, &TReportPropertyPanel::Refresh);
  connect(&model_, &TReportDesignModel::selectionChanged, this, &TReportPropertyPanel::Refresh);
  // The parameter and field lists come from the model's name lists at this point.
  RefreshNameLists();
  Refresh();
}

QDoubleSpinBox* TReportPropertyPanel::MakeLength(const char* name, double minimum) {
  auto* box = new QDoubleSpinBox(this);
  box->setObjectName(QString::fromLatin1(name));
  // Every length spin box tops out at 1000 mm with two decimals.
  box->setRange(minimum, 1000);
  box->setDecimals(2);
  box->setSingleStep(0.5);
  box->setSuffix(QStringLiteral(" mm"));
  box->setKeyboardTracking(false);  // a value counts once it is typed in full
  return box;
}

void TReportPropertyPanel::RefreshNameLists() {
  cbParameter->clear();
  cbParameter->addItem(QStringLiteral("插入参数…"));
  cbParameter->addItems(model_.parameterNames);
  cbField->clear();
  cbField->addItem(QStringLiteral("插入字段…"));
  cbField->addItems(model_.fieldNames);
}

void TReportPropertyPanel::Insert(const QString& placeholder) {
  // With no item selected, nothing is inserted and the text box keeps its text.
  if (!model_.SelectedItem()) return;
  // The placeholder goes in at the cursor and replaces any selected text; the whole resulting text
  // is then written to the item in one edit.
  edText->insert(placeholder);
  const QString text = edText->text();
  model_.EditSelectedItem([&](ReportItem& item) { item.text = text; });
}

void TReportPropertyPanel::ChooseImage() {
  QFileDialog dialog(this, QStringLiteral("选择图片"), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  // The reader supplies the error text when the file cannot be read as an image.
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull()) {
    ShowError(this, QStringLiteral("无法读取图片“%1”：%2").arg(path, reader.errorString()));
    return;
  }
  // Kept in the template as PNG, so the template needs no other file.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Whatever format was read is stored as PNG bytes, replacing the item's previous image.
  image.save(&buffer, "PNG");
  model_.EditSelectedItem([&](ReportItem& item) { item.image = png; });
}

void TReportPropertyPanel::ShowRows(const std::vector<QWidget*>& shown) {
  // Row 0 is the heading. Rows without a widget in the field column are skipped, and each other
  // row is shown only when its field widget is in the list.
  for (int row = 1; row < form_->rowCount(); ++row) {
    QLayoutItem* field = form_->itemAt(row, QFormLayout::FieldRole);
    if (!field || !field->widget()) continue;
    QWidget* widget = field->widget();
    form_->setRowVisible(row, std::find(shown.begin(), shown.end(), widget) != shown.end());
  }
}

void TReportPropertyPanel::Refresh() {
  // Raised for the whole function; there is no early return, so it is always lowered again at the
  // end.
  refreshing_ = true;
  const DesignSelection& selection = model_.Selection();
  const ReportItem* item = model_.SelectedItem();
  const ReportTemplate& report = model_.Template();
  lKind->setText(KindCaption(selection, item));
  // The style row's container is not a member, so it is looked up by the name given in the
  // constructor.
  QWidget* style = findChild<QWidget*>(QStringLiteral("pStyle"));
  if (item) {
    // Every item type gets the name and position rows; the switch adds the type's own rows.
    const std::vector<QWidget*> place = {edName, edLeft, edTop, edWidth, edHeight};
    std::vector<QWidget*> shown = place;
    switch (item->type) {
      case ItemType::Text:
        shown.insert(shown.end(), {edText, cbParameter, cbField, edFontFamily, edFontSize, style, cbAlign, cbVAlign,
                                   edBorder, cbFormat});
        break;
      case ItemType::Line:
      case ItemType::Rect: shown.push_back(edBorder); break;
      case ItemType::Picture: shown.push_back(btnImage); break;
      case ItemType::Barcode:
        shown.insert(shown.end(), {edText, cbParameter, cbField, cbSymbology, cbShowText, edFontSize});
        break;
    }
    ShowRows(shown);
    // Comparing first avoids setText while the user types: each keystroke edits the model, which
    // runs Refresh, and setText would move the cursor to the end.
    if (edName->text() != item->name) edName->setText(item->name);
    if (edText->text() != item->text) edText->setText(item->text);
    // An empty family shows the template's font, the reverse of how a font choice is stored.
    edFontFamily->setCurrentFont(QFont(item->font.family.isEmpty() ? report.font.family : item->font.family));
    edFontSize->setValue(item->font.size);
    cbBold->setChecked(item->font.bold);
    cbItalic->setChecked(item->font.italic);
    cbWrap->setChecked(item->wrap);
    cbAlign->setCurrentIndex(static_cast<int>(item->align));
    cbVAlign->setCurrentIndex(static_cast<int>(item->valign));
    edLeft->setValue(item->x);
    edTop->setValue(item->y);
    // A line's length may run either way; a box is at least as large as nothing.
    const double smallest = item->type == ItemType::Line ? -1000 : 0;
    // The floor is set before the value, so a line's negative width or height is not clamped to 0.
    // Example: w = -20 would become 0 under a floor of 0.
    edWidth->setMinimum(smallest);
    edHeight->setMinimum(smallest);
    edWidth->setValue(item->w);
    edHeight->setValue(item->h);
    edBorder->setValue(item->border);
    // Compared for the same reason as the name: while the format is being typed, setting it again
    // would disturb the edit.
    if (cbFormat->currentText() != item->format) cbFormat->setEditText(item->format);
    cbSymbology->setCurrentText(item->symbology);
    cbShowText->setChecked(item->showText);
  } else if (selection.kind == DesignSelection::Kind::Band) {
    ShowRows({edBandHeight});
    // Only the height of the selected band is shown.
    edBandHeight->setValue(report.Band(selection.band).height);
  } else if (selection.kind == DesignSelection::Kind::Table) {
    ShowRows({edTableLeft, edCaptionHeight, edRowHeight, edTableFontSize, edLineWidth, cbFillEmptyRows, btnColumns});
    edTableLeft->setValue(report.detail.x);
    edCaptionHeight->setValue(report.detail.captionHeight);
    edRowHeight->setValue(report.detail.rowHeight);
    edTableFontSize->setValue(report.detail.font.size);
    edLineWidth->setValue(report.detail.lineWidth);
    cbFillEmptyRows->setChecked(report.detail.fillEmptyRows);
  } else {
    // With nothing selected, every row except the heading is hidden.
    ShowRows({});
  }
  refreshing_ = false;
}

}  // namespace velmor::report
