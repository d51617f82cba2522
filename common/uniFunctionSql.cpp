// The shared routines that read the database through a query component.
#include <QString>
#include <QStringList>

#include "KrxField.h"
#include "KrxQuery.h"
#include "SqlValues.h"
#include "StringGrid.h"
#include "uniSql.h"
#include "uniFunction.h"

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The query opened on a statement while this lives, closed again whatever
// happens.
class OpenedQuery {
 public:
  // Close comes first so that a statement still open on this shared query is dropped before the
  // new text is set. Open then leaves the cursor on the first row, or at Eof when there is none.
  OpenedQuery(krx::TKrxQuery& query, const QString& sql) : query_(query) {
    query.Close();
    query.SetSQLText(Utf8(sql));
    query.Open();
  }
  // Runs on every way out of the scope, including an exception thrown while rows are read, so the
  // query is never handed back open.
  ~OpenedQuery() { query_.Close(); }
  OpenedQuery(const OpenedQuery&) = delete;
  OpenedQuery& operator=(const OpenedQuery&) = delete;

 private:
  krx::TKrxQuery& query_;
};

// The first field of the first row as text (empty without a row).
QString FirstValue(krx::TKrxQuery& query, const QString& sql) {
  // Returns empty both when there is no row and when the first value is itself empty text; callers
  // treat the two alike.
  const OpenedQuery opened(query, sql);
  if (query.Eof() || query.FieldCount() == 0) return QString();
  return QString::fromStdString(query.Fields(0).AsString());
}

// Surrounding blanks are trimmed first, so " 42 " gives 42. Text such as "4.5" or "" throws
// EConvertError with the text in the message.
qlonglong ToWholeNumber(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
  return value;
}

}  // namespace

// Names come in field order, joined by commas; SplitByCommas undoes the join in LoadGridFromQuery.
QString GetFieldNames(krx::TKrxDataSet& query) {
  QStringList names;
  for (const std::string& name : query.FieldNames()) names << QString::fromStdString(name);
  return names.join(QLatin1Char(','));
}

// Only rows with fhide=0 are read, in findex order. The three columns the grid loader asks for use
// the same filter and order, so their lists line up by position. The table name goes through
// SqlText before it is placed between the quotes.
QString LoadGridSettingColumn(krx::TKrxQuery& query, const QString& table, const QString& settingsTable,
                              const QString& column) {
  const OpenedQuery opened(query, QStringLiteral("select ") + column + QStringLiteral(" from ") + settingsTable +
                                      QStringLiteral(" where ftablename='") + SqlText(table) +
                                      QStringLiteral("' and fhide=0 order by findex asc "));
  QStringList values;
  // Reads the first field of each row, which is the one requested column.
  while (!query.Eof()) {
    values << QString::fromStdString(query.Fields(0).AsString());
    query.Next();
  }
  return values.join(QLatin1Char(','));
}

void LoadGridFromQuery(velmor::StringGrid* grid, krx::TKrxDataSet& data, krx::TKrxQuery& layoutQuery,
                       const QString& table, bool footer) {
  const QString settings = QStringLiteral("picxGridsetting");
  // Field i of the data goes to grid column i+1, because column 0 holds the row number.
  const QStringList fields = SplitByCommas(GetFieldNames(data));
  const QStringList captions = SplitByCommas(LoadGridSettingColumn(layoutQuery, table, settings, QStringLiteral("fshowname")));
  const QStringList widths = SplitByCommas(LoadGridSettingColumn(layoutQuery, table, settings, QStringLiteral("fwidth")));
  const QStringList aligns = SplitByCommas(LoadGridSettingColumn(layoutQuery, table, settings, QStringLiteral("falign")));
  // Widths are read before the grid changes: a bad layout leaves it as it was.
  std::vector<int> pixels;
  // Any width that is missing for a caption, or is not a whole number, throws EConvertError here,
  // before beginUpdate is called.
  for (int i = 0; i < captions.size(); ++i) pixels.push_back(static_cast<int>(ToWholeNumber(widths.value(i))));

  grid->beginUpdate();
  // The destructor ends the update even if a later grid call throws, so the grid is never left
  // frozen.
  struct Resume {
    velmor::StringGrid* g;
    ~Resume() { g->endUpdate(); }
  } resume{grid};
  grid->clear();
  grid->clearMerges();
  grid->resetSort();
  grid->setRowCount(0);
  grid->setFooterVisible(footer);
  grid->setColCount(static_cast<int>(captions.size()) + 1);
  const int rows = static_cast<int>(data.RecordCount());
  // Row 0 holds the captions and each record gets one row, plus a footer row when asked for. For 5
  // records with a footer that is 5+2=7 rows. With no records there is still one empty data row: 3
  // rows with a footer, 2 without.
  grid->setRowCount(rows == 0 ? (footer ? 3 : 2) : rows + (footer ? 2 : 1));
  for (int i = 0; i < captions.size(); ++i) {
    grid->setColWidth(i + 1, pixels[static_cast<size_t>(i)]);
    grid->setCell(i + 1, 0, captions[i]);
    grid->setCellAlignment(i + 1, 0, Qt::AlignCenter);
  }
  std::vector<Qt::Alignment> fieldAlign;
  for (int i = 0; i < fields.size(); ++i) {
    const QString a = aligns.value(i).trimmed();
    fieldAlign.push_back(a == QLatin1String("-1") ? Qt::AlignLeft
                         : a == QLatin1String("0") ? Qt::AlignHCenter
                         : a == QLatin1String("1") ? Qt::AlignRight
                                                   : Qt::Alignment());
  }
  // Rewinds the data, because it may already have been moved past its first record.
  data.First();
  for (int row = 1; !data.Eof(); ++row, data.Next()) {
    grid->setCell(0, row, QString::number(row));
    // Stops at whichever is shorter, the field-name list or the record's field count.
    for (int i = 0; i < fields.size() && i < data.FieldCount(); ++i) {
      grid->setCell(i + 1, row, QString::fromStdString(data.Fields(i).AsString()));
      if (fieldAlign[static_cast<size_t>(i)]) grid->setCellAlignment(i + 1, row, fieldAlign[static_cast<size_t>(i)]);
    }
  }
}

// The condition is placed after the table name as written, so it must be empty or begin with a
// clause such as "where ...". An empty maximum (no rows) gives "1"; "41" gives "42".
QString GetNextNumber(krx::TKrxQuery& query, const QString& table, const QString& column, const QString& condition) {
  const QString value = FirstValue(query, QStringLiteral("select max(") + column + QStringLiteral(") as ") + column +
                                              QStringLiteral(" from ") + table + QStringLiteral(" ") + condition);
  if (value.isEmpty()) return QStringLiteral("1");
  return QString::number(ToWholeNumber(value) + 1);
}

// An empty result counts as 0. Otherwise the count text must be a whole number, or EConvertError
// is thrown.
int CountRecords(krx::TKrxQuery& query, const QString& table, const QString& column, const QString& condition) {
  const QString value = FirstValue(query, QStringLiteral("select count(") + column + QStringLiteral(") as ") + column +
                                              QStringLiteral(" from ") + table + QStringLiteral(" ") + condition);
  return static_cast<int>(ToWholeNumber(value.isEmpty() ? QStringLiteral("0") : value));
}

QString GetFieldValue(krx::TKrxQuery& query, const QString& table, const QString& column, const QString& condition) {
  return FirstValue(query, QStringLiteral("select ") + column + QStringLiteral(" from ") + table +
                               QStringLiteral(" ") + condition);
}

// All statements, the work's included, are expected to run on this one query. If either the work
// or COMMIT throws, ROLLBACK is tried. The bare throw then rethrows the original exception even if
// ROLLBACK failed as well.
void RunInTransaction(krx::TKrxQuery& query, const std::function<void()>& work) {
  auto exec = [&query](const char* sql) {
    query.Close();
    query.SetSQLText(sql);
    query.ExecSQL();
    query.Close();
  };
  exec("START TRANSACTION");
  try {
    work();
    exec("COMMIT");
  } catch (...) {
    try {
      exec("ROLLBACK");
    } catch (...) {
      // The first error is the one worth showing.
    }
    throw;
  }
}

QStringList ReadFieldList(krx::TKrxQuery& query, const QString& sql, const QString& field) {
  const OpenedQuery opened(query, sql);
  // Looked up once before the loop; the field object then reads each row as the cursor moves.
  krx::TKrxField& values = query.FieldByName(Utf8(field));
  QStringList items;
  for (; !query.Eof(); query.Next()) items << QString::fromStdString(values.AsString());
  return items;
}

// The counter is the fparameter of the parameter row named in the statement. It is empty when that
// row is missing, and FormatBillNumber combines it with the prefix and width.
QString MakeBillNumber(krx::TKrxQuery& query, int width) {
  const QString counter =
      FirstValue(query, QStringLiteral("select fparameter from pisysparameter where FName='单据编号'"));
  return FormatBillNumber(SysParas.BillPrefix, counter, width);
}
