/*
 * TKrxField reads the dataset's current record buffer at its field number, taking BLOBs from the
 * dataset's ReadBlob. The As* getters go through Value and turn NULL into empty text, 0 or false.
 * Every setter builds a variant and passes it to the dataset's SetFieldValue.
 */
#include "KrxField.h"

#include <cmath>
#include <cstring>

#include "KrxDataSet.h"
#include "KrxFormatSettings.h"
#include "KrxLocale.h"

namespace krx {

// The definition is held by pointer and must outlive the field. The lookup name stays in the
// national code page.
TKrxField::TKrxField(TKrxDataSet& dataSet, const TKrxFieldDef& def)
    : dataSet_(&dataSet),
      def_(&def),
      fieldNo_(def.fieldNo),
      kind_(KrxClientFieldKindOf(def.advancedType)),
      size_(def.size),
      name_(KrxGbToUtf8(def.name)),
      lookupName_(KrxUpperString(def.name)) {
  // A BCD field reports size 38 whatever the definition says.
  if (kind_ == TKrxClientFieldKind::ftBCD) size_ = 38;
}

bool TKrxField::IsNull() const {
  const uint8_t* record = dataSet_->CurrentRecord();
  return record == nullptr || KrxRecordFieldIsNull(record, fieldNo_);
}

TKrxVariant TKrxField::Value() const {
  const uint8_t* record = dataSet_->CurrentRecord();
  if (record == nullptr || KrxRecordFieldIsNull(record, fieldNo_)) return TKrxVariant::Null(def_->storageType);
  // BLOB bytes are not in the record buffer; they are read through the dataset and tagged with the
  // field's storage type.
  if (def_->IsBlob()) {
    std::string bytes = dataSet_->ReadBlob(fieldNo_);
    TKrxVariant value;
    value.SetBytes(bytes, def_->storageType);
    return value;
  }
  return KrxGetRecordField(dataSet_->FieldDefs(), record, fieldNo_);
}

std::string TKrxField::AsString() const {
  // Narrow text goes from the record to UTF-8 without a value between.
  const TKrxStorageType type = def_->storageType;
  if (type == TKrxStorageType::String || type == TKrxStorageType::FixedString) {
    const uint8_t* record = dataSet_->CurrentRecord();
    if (record == nullptr || KrxRecordFieldIsNull(record, fieldNo_)) return {};
    const TKrxFieldDef& f = dataSet_->FieldDefs().Field(fieldNo_);
    const char* text = reinterpret_cast<const char*>(record + f.memoryOffset);
    // The text runs to the first NUL or to memorySize, whichever comes first. For example, a
    // 10-byte slot holding "abc" and a NUL gives "abc".
    return KrxGbToUtf8(std::string_view(text, strnlen(text, f.memorySize)));
  }
  TKrxVariant value = Value();
  if (value.IsNull()) return {};
  return KrxValueToText(value, dataSet_->FormatSettings());
}

std::string TKrxField::AsBytes() const {
  TKrxVariant value = Value();
  if (value.IsNull()) return {};
  // Only BLOBs return raw bytes; other fields return their formatted text.
  if (def_->IsBlob()) return value.StringValue();
  return AsString();
}

int64_t TKrxField::AsLargeInt() const {
  TKrxVariant value = Value();
  if (value.IsNull()) return 0;
  // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (KrxIsFloatType(value.Type())) return std::llround(value.AsDouble());
  if (KrxIsStringType(value.Type())) {
    // The text of a string field is read as a number, rounded like a float.
    long double number = 0;
    bool isInteger = false;
    int64_t integer = 0;
    if (KrxTryParseNumber(value.AsString(), &number, &isInteger, &integer)) {
      // Integer text is returned exactly, and decimal text is rounded, so "7.5" gives 8. Text that
      // does not parse falls through to AsInt64.
      return isInteger ? integer : std::llround(static_cast<double>(number));
    }
  }
  return value.AsInt64();
}

int32_t TKrxField::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }

double TKrxField::AsFloat() const {
  TKrxVariant value = Value();
  if (value.IsNull()) return 0.0;
  // Date and time types go through AsDateTime so they come back as day numbers.
  if (KrxIsDateTimeType(value.Type())) return value.AsDateTime();
  return value.AsDouble();
}

bool TKrxField::AsBoolean() const {
  TKrxVariant value = Value();
  if (value.IsNull()) return false;
  return value.AsBoolean();
}

double TKrxField::AsDateTime() const {
  TKrxVariant value = Value();
  if (value.IsNull()) return 0.0;
  return value.AsDateTime();
}

}  // namespace krx

namespace krx {

void TKrxField::SetValue(const TKrxVariant& value) { dataSet_->SetFieldValue(fieldNo_, value); }

void TKrxField::SetAsString(std::string_view utf8) { SetValue(TKrxVariant::FromUtf8(utf8)); }

void TKrxField::SetAsLargeInt(int64_t value) { SetValue(TKrxVariant::FromInt64(value)); }

void TKrxField::SetAsFloat(double value) { SetValue(TKrxVariant::FromDouble(value)); }

void TKrxField::SetAsBoolean(bool value) { SetValue(TKrxVariant::FromBoolean(value)); }

// The day count is turned into a timestamp before the variant is built.
void TKrxField::SetAsDateTime(double value) { SetValue(TKrxVariant::FromTimeStamp(KrxTimeStampFromDateTime(value))); }

void TKrxField::SetAsBytes(std::string_view bytes) {
  // A BLOB column keeps binary values as they are, whatever its text kind.
  SetValue(TKrxVariant::FromBytes(bytes, def_->IsBlob() ? TKrxStorageType::Blob : TKrxStorageType::VarBytes));
}

// The NULL carries the field's storage type.
void TKrxField::Clear() { SetValue(TKrxVariant::Null(def_->storageType)); }

}  // namespace krx
