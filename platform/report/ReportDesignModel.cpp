/*
 * Holds the designer's working template and selection, counts each Edit in revision_, and emits
 * changed after edits and selectionChanged after selection changes.
 */
#include "ReportDesignModel.h"

namespace velmor::report {

void TReportDesignModel::Reset(const ReportTemplate& report) {
  template_ = report;
  selection_ = DesignSelection();
  emit changed();
  emit selectionChanged();
}

void TReportDesignModel::Edit(const std::function<void(ReportTemplate&)>& change) {
  // The revision rises on every call, even when the change leaves the template as it was.
  change(template_);
  ++revision_;
  emit changed();
}

void TReportDesignModel::Select(const DesignSelection& selection) {
  // Selecting what is already selected emits nothing.
  if (selection == selection_) return;
  selection_ = selection;
  emit selectionChanged();
}

const ReportItem* TReportDesignModel::SelectedItem() const {
  if (selection_.kind != DesignSelection::Kind::Item) return nullptr;
  const std::vector<ReportItem>& items = template_.Band(selection_.band).items;
  if (selection_.item < 0 || selection_.item >= static_cast<int>(items.size())) return nullptr;
  return &items[static_cast<size_t>(selection_.item)];
}

void TReportDesignModel::EditSelectedItem(const std::function<void(ReportItem&)>& change) {
  if (!SelectedItem()) return;
  Edit([&](ReportTemplate& report) { change(report.Band(selection_.band).items[static_cast<size_t>(selection_.item)]); });
}

void TReportDesignModel::AddItem(ReportItem item) {
  BandKind band = selection_.kind == DesignSelection::Kind::None ? BandKind::PageHeader : selection_.band;
  if (band == BandKind::Detail) band = BandKind::ReportFooter;  // the table holds columns, not items
  int index = 0;
  Edit([&](ReportTemplate& report) {
    std::vector<ReportItem>& items = report.Band(band).items;
    items.push_back(std::move(item));
    // The new item's index is read inside the edit, right after the push.
    index = static_cast<int>(items.size()) - 1;
  });
  Select(DesignSelection::OfItem(band, index));
}

void TReportDesignModel::DeleteSelectedItem() {
  if (!SelectedItem()) return;
  const DesignSelection gone = selection_;
  // The selection moves to the item's band before the edit, so listeners of changed never see an
  // index past the shortened list; selectionChanged is then emitted directly, because Select is
  // bypassed.
  selection_ = DesignSelection::OfBand(gone.band);
  Edit([&](ReportTemplate& report) {
    std::vector<ReportItem>& items = report.Band(gone.band).items;
    items.erase(items.begin() + gone.item);
  });
  emit selectionChanged();
}

}  // namespace velmor::report
