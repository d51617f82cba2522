/*
 * Adds a product class under a major class, or renames one and may move it to another major class.
 * The constructor lays out the name edit on the left and a single-selection tree of major classes
 * on the right. The caller sets AddMode, and in edit mode ClassID, ParentID and ClassName, before
 * FormShow runs. FormShow reads the tree and preselects the current major class. btnYESClick
 * checks the input, then inside Save refuses a duplicate name and either inserts the class or
 * updates it.
 */
#include "uniAddModel.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "KrxQuery.h"
#include "MessageBox.h"
#include "uniAddClass.h"
#include "uniFunction.h"
#include "uniSql.h"

TfrmAddModel::TfrmAddModel(krx::TKrxQuery& q1, krx::TKrxQuery& q2, QWidget* parent) : TProductEditor(q1, q2, parent) {
  setObjectName(QStringLiteral("frmAddModel"));
  setWindowTitle(QStringLiteral("电缆分类"));
  auto* layout = new QGridLayout(this);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("电缆分类:"), this));
  edModel = new QLineEdit(this);
  edModel->setObjectName(QStringLiteral("edModel"));
  left->addWidget(edModel);
  auto* explanation = new QLabel(QStringLiteral("请在上面输入电缆分类，\n并在右边选择该分类的所述电缆大类。\n\n"
                                                "在编辑电缆分类的时候，\n您可以重新选择电缆大类，\n"
                                                "将该电缆分类归属到别的电缆大类中。"),
                                 this);
  explanation->setObjectName(QStringLiteral("lexplain"));
  left->addSpacing(8);
  left->addWidget(explanation);
  left->addStretch(1);
  layout->addLayout(left, 0, 0);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("请选择电缆大类"), this));
  tvproduct = new QTreeWidget(this);
  tvproduct->setObjectName(QStringLiteral("tvproduct"));
  tvproduct->setHeaderHidden(true);
  tvproduct->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvproduct->setSelectionMode(QAbstractItemView::SingleSelection);
  tvproduct->setMinimumSize(200, 220);
  right->addWidget(tvproduct, 1);
  layout->addLayout(right, 0, 1);

  auto* buttons = new QDialogButtonBox(this);
  btnYES = buttons->addButton(QStringLiteral("确定(&Y)"), QDialogButtonBox::AcceptRole);
  btnYES->setObjectName(QStringLiteral("btnYES"));
  btnYES->setDefault(true);  // Enter confirms
  btnNO = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  btnNO->setObjectName(QStringLiteral("btnNO"));
  layout->addWidget(buttons, 1, 0, 1, 2);

  // Tab goes from the name to the tree, then to the confirm and cancel buttons.
  setTabOrder(edModel, tvproduct);
  setTabOrder(tvproduct, btnYES);
  setTabOrder(btnYES, btnNO);
  connect(btnYES, &QPushButton::clicked, this, &TfrmAddModel::btnYESClick);
  connect(btnNO, &QPushButton::clicked, this, &QDialog::reject);
  // A major class made current by the keyboard is also the selected one.
  connect(tvproduct, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* node) {
    if (node) node->setSelected(true);
  });
}

void TfrmAddModel::FormShow() {
  try {
    // A failed read only shows the error and carries on. The tree may then be empty, so edit mode
    // finds no major class and confirming is refused.
    LoadProductClassTree(KrxQ2, tvproduct);
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  setWindowTitle(QStringLiteral("电缆分类") + (AddMode ? QStringLiteral(" - 新增") : QStringLiteral(" - 编辑")));
  if (!AddMode) {
    edModel->setText(ClassName);
    // Only top-level items are searched, each matched by its ItemID against ParentID. When none
    // matches, nothing is made current.
    for (int i = 0; i < tvproduct->topLevelItemCount(); ++i) {
      const TBases* bases = BasesOf(tvproduct->topLevelItem(i));
      if (bases && bases->ItemID == ParentID) {
        tvproduct->setCurrentItem(tvproduct->topLevelItem(i));
        break;
      }
    }
  }
  edModel->setFocus();
}

void TfrmAddModel::btnYESClick() {
  // The name is trimmed, so an entry of only spaces counts as empty.
  const QString name = edModel->text().trimmed();
  if (name.isEmpty()) {
    Refuse(QStringLiteral("必须输入【电缆分类】！"), edModel);
    return;
  }
  // The current item is used, not the selection. The lambda in the constructor keeps the two
  // together.
  const TBases* major = BasesOf(tvproduct->currentItem());
  if (!major) {
    Refuse(QStringLiteral("必须选择【电缆大类】！"), tvproduct);
    return;
  }
  // The id is read here, outside Save, and the lambda captures it by reference.
  const int parentId = major->ItemID;
  Save([&] {
    // Class names are unique over all major classes.
    if (ProductClassNameUsed(KrxQ1, QStringLiteral(" FParentID<>0"), name, AddMode ? 0 : ClassID))
      return Refuse(QStringLiteral("【电缆分类】已经使用，请重新输入！"), edModel);
    if (AddMode) {
      InsertProductClass(KrxQ1, KrxQ2, parentId, name);
    } else {
      // A new major class moves the class, and its products with it.
      ExecStatement(KrxQ1, QStringLiteral("Update cqproductclass set FName=") + SqlQuoted(name) + QStringLiteral(",") +
                               QStringLiteral("FParentID=") + QString::number(parentId) +
                               QStringLiteral(" where FClassID=") + QString::number(ClassID));
    }
    // Returning true tells Save that the class was written.
    return true;
  });
}
