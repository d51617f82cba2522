/*
 * A horizontal bar of a find field, next and previous buttons and a highlight check box that
 * drives a StringGrid held by reference, so the grid must outlive the bar. The next button and
 * Enter search forwards from the grid's cursor, and the previous button searches backwards.
 * Editing the text or toggling the box recomputes the highlight, so while the box is checked the
 * highlight follows each keystroke.
 */
#include "StringGridSearchBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "StringGrid.h"

namespace velmor {

StringGridSearchBar::StringGridSearchBar(StringGrid& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("edfind"));
  next_ = new QPushButton(QStringLiteral("下一个"), this);
  next_->setObjectName(QStringLiteral("sbnext"));
  previous_ = new QPushButton(QStringLiteral("上一个"), this);
  previous_->setObjectName(QStringLiteral("sbprevious"));
  // In a dialog, Enter in the find field searches once: the buttons never
  // become the dialog's default button, which Enter would press as well.
  for (QPushButton* button : {next_, previous_}) button->setAutoDefault(false);
  highlight_ = new QCheckBox(QStringLiteral("高亮显示"), this);
  highlight_->setObjectName(QStringLiteral("cbhighlight"));
  layout->addWidget(find_, 1);
  layout->addWidget(next_);
  layout->addWidget(previous_);
  layout->addWidget(highlight_);
  connect(next_, &QPushButton::clicked, this, [this] { search(false); });
  connect(previous_, &QPushButton::clicked, this, [this] { search(true); });
  // Enter always searches forwards; only the previous button goes backwards.
  connect(find_, &QLineEdit::returnPressed, this, [this] { search(false); });
  connect(find_, &QLineEdit::textChanged, this, [this] { updateHighlight(); });
  connect(highlight_, &QCheckBox::toggled, this, [this] { updateHighlight(); });
}

// The grid's result is ignored, so a failed search gives no feedback here.
void StringGridSearchBar::search(bool backwards) { grid_.findNext(find_->text(), backwards); }

void StringGridSearchBar::updateHighlight() {
  // Passing empty text switches the grid's highlight off, both when the box is unchecked and when
  // the field is empty.
  grid_.setHighlightText(highlight_->isChecked() ? find_->text() : QString());
}

}  // namespace velmor
