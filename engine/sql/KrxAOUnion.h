// UNION, INTERSECT and EXCEPT of two inputs. Columns are matched by
// position, or with CORRESPONDING by name (the given names, or every name
// the two sides share, in the left side's order); the left side names the
// result's columns. Without ALL the result holds each row once.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KrxAO.h"

namespace krx {

enum TKrxUnionKind : uint8_t { ukUnion = 0, ukIntersect = 1, ukExcept = 2 };

class TKrxAOUnion : public TKrxAO {
 public:
  // "Incompatible number of fields for union" (shape errors) when the sides
  // do not line up.
  TKrxAOUnion(std::unique_ptr<TKrxAO> left, std::unique_ptr<TKrxAO> right, TKrxUnionKind kind, bool distinct,
              bool corresponding, const std::vector<std::string>& correspondingColumns);

 protected:
  bool FiltersInDoNext() const override { return false; }
  void DoOpen(TKrxExecSession& session) override;
  bool DoNext() override;
  void DoClose() override;

 private:
  // The next row of an input, its matched columns in order; false after
  // the last.
  bool NextOf(TKrxAO& input, const std::vector<int>& columns);
  std::string KeyOfRow() const;

  TKrxUnionKind kind_;
  bool distinct_;
  std::vector<int> leftColumns_;
  std::vector<int> rightColumns_;
  // While open: the input being read (UNION reads the left, then the right
  // one), the rows seen (distinct), the right rows counted by value
  // (INTERSECT, EXCEPT).
  TKrxExecSession* session_ = nullptr;
  bool onRight_ = false;
  std::unordered_set<std::string> seen_;
  std::unordered_map<std::string, int64_t> rightCounts_;
  TKrxAORow row_;
};

class TKrxAOSQLTopRowCount : public TKrxAO {
 public:
  // firstRow counts from 1.
  TKrxAOSQLTopRowCount(std::unique_ptr<TKrxAO> input, int64_t rowLimit, int64_t firstRow);

 protected:
  void DoOpen(TKrxExecSession& session) override;
  bool DoNext() override;
  void DoClose() override { left_->Close(); }
  void NoteInputRead(int column) const override { left_->NoteRead(column); }

 private:
  int64_t rowLimit_;
  int64_t firstRow_;
  int64_t skipped_ = 0;
  int64_t passed_ = 0;
};

}  // namespace krx
