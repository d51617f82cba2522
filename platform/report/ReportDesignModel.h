// What the designer edits: a working copy of a template, the selection, and
// a count of edits, which the designer compares with the counts at the last
// commit into the report and the last save to the file.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

#include "ReportTemplate.h"

namespace velmor::report {

struct DesignSelection {
  enum class Kind { None, Band, Item, Table };
  Kind kind = Kind::None;
  BandKind band = BandKind::PageHeader;
  int item = -1;

  static DesignSelection OfItem(BandKind band, int item) { return {Kind::Item, band, item}; }
  static DesignSelection OfBand(BandKind band) {
    return {band == BandKind::Detail ? Kind::Table : Kind::Band, band, -1};
  }
  bool operator==(const DesignSelection&) const = default;
};

class TReportDesignModel : public QObject {
  Q_OBJECT

 public:
  explicit TReportDesignModel(QObject* parent = nullptr) : QObject(parent) {}

  const ReportTemplate& Template() const { return template_; }
  // Starts over with another template; it counts as no edit.
  void Reset(const ReportTemplate& report);
  // Changes the template and counts one edit.
  void Edit(const std::function<void(ReportTemplate&)>& change);
  int Revision() const { return revision_; }

  const DesignSelection& Selection() const { return selection_; }
  void Select(const DesignSelection& selection);
  // The selected item, or null.
  const ReportItem* SelectedItem() const;
  // Changes the selected item (nothing without one).
  void EditSelectedItem(const std::function<void(ReportItem&)>& change);
  // Adds the item to a band (the selected one, else the page header) and
  // selects it.
  void AddItem(ReportItem item);
  void DeleteSelectedItem();

  // The names offered in the designer's lists.
  QStringList parameterNames;
  QStringList fieldNames;

 signals:
  void changed();
  void selectionChanged();

 private:
  ReportTemplate template_;
  DesignSelection selection_;
  int revision_ = 0;
};

}  // namespace velmor::report
