// The template file: UTF-8 JSON that a person can read and mend.
//
//   {
//     "format": "velmor-report", "version": 1, "title": "销售单",
//     "paper": {"name": "241×140", "width": 241, "height": 140, "landscape": false,
//               "margins": {"left": 8, "top": 6, "right": 8, "bottom": 6}},
//     "font": {"family": "WenQuanYi Micro Hei", "size": 10},
//     "reportHeader": {"height": 0, "items": []},
//     "pageHeader":   {"height": 30, "items": [
//         {"type": "text", "name": "标题", "x": 70, "y": 6, "w": 85, "h": 9,
//          "text": "销售送货单", "font": {"size": 18, "bold": true}, "align": "center"}, ...]},
//     "detail": {"captionHeight": 7, "rowHeight": 6, "lineWidth": 0.2, "fillEmptyRows": true,
//                "captionFont": {"bold": true}, "font": {},
//                "columns": [{"field": "产品名称", "caption": "产品名称", "width": 40,
//                             "align": "left", "format": ""}, ...]},
//     "reportFooter": {...}, "pageFooter": {...}
//   }
//
// Lengths are millimetres, font sizes points. Item types: text, line, rect,
// picture (its "image" is base64 PNG or JPEG), barcode ("symbology",
// "showText"). Keys left out take their defaults; the writer leaves
// defaults out.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "ReportTemplate.h"

namespace velmor::report {

// A template that cannot be read; the message names the file and says why.
class ETemplateError : public std::runtime_error {
 public:
  explicit ETemplateError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// Reads a template; throws ETemplateError for a missing, unreadable or
// damaged file and for a version this program does not know.
ReportTemplate LoadTemplateFile(const QString& path);

// Writes the template; throws ETemplateError when the file cannot be
// written. The old file is replaced only once the new one is complete.
void SaveTemplateFile(const ReportTemplate& report, const QString& path);

// The text of a template file and back; `source` names the file in errors.
QByteArray TemplateToJson(const ReportTemplate& report);
ReportTemplate TemplateFromJson(const QByteArray& json, const QString& source);

}  // namespace velmor::report
