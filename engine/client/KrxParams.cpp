/*
 * Holds a query's parameter list and scans SQL text for parameter references. The scan steps over
 * quoted texts and comments, names each '?' in turn, and takes the name after a single colon.
 * Names compare after conversion to the national code page and upper-casing. A name seen twice is
 * kept once, at its first place and with its first spelling. An unterminated quote or bracketed
 * name ends the scan with the names found so far.
 */
#include "KrxParams.h"

#include "KrxException.h"
#include "KrxLocale.h"

namespace krx {

namespace {

std::string UpperName(std::string_view utf8) { return KrxUpperString(KrxUtf8ToGb(utf8)); }

bool IsNameChar(unsigned char c) {
  // Every byte from 0x80 up counts, so a UTF-8 multi-byte name is taken whole.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// The characters the scan for parameters has to look at: quotes, comment
// starts, '?' and ':'. Everything else is stepped over in a tight loop.
bool MattersForParameters(char c) {
  switch (c) {
    case '\'': case '"': case '-': case '/': case '?': case ':':
      return true;
    default:
      return false;
  }
}

}  // namespace

TKrxParam* TKrxParams::FindParam(std::string_view name) {
  std::string wanted = UpperName(name);
  for (TKrxParam& param : items_) {
    if (UpperName(param.name) == wanted) return &param;
  }
  return nullptr;
}

TKrxParam& TKrxParams::ParamByName(std::string_view name) {
  TKrxParam* param = FindParam(name);
  if (param == nullptr) throw EKrxException(KrxError::ParameterNotFound, std::string(name));
  return *param;
}

TKrxParam& TKrxParams::Add(std::string name, bool positional) {
  items_.push_back({std::move(name), TKrxVariant(), false, positional});
  return items_.back();
}

std::vector<std::string> TKrxParams::ParseNames(std::string_view sql) {
  std::vector<std::string> names;
  for (TParsedName& parsed : Parse(sql)) names.push_back(std::move(parsed.name));
  return names;
}

std::vector<TKrxParams::TParsedName> TKrxParams::Parse(std::string_view sql) {
  std::vector<TParsedName> names;
  int positionalCount = 0;
  auto addName = [&](std::string name, bool positional = false) {
    // A colon followed by no name character, or by an empty quoted name, adds nothing. A repeat
    // only ORs in positional.
    if (name.empty()) return;
    for (TParsedName& known : names) {
      if (UpperName(known.name) == UpperName(name)) {
        known.positional = known.positional || positional;
        return;
      }
    }
    names.push_back({std::move(name), positional});
  };
  size_t i = 0;
  while (i < sql.size()) {
    while (i < sql.size() && !MattersForParameters(sql[i])) ++i;
    if (i >= sql.size()) break;
    char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t close = i + 1;
      for (;;) {
        close = sql.find(c, close);
        if (close == std::string_view::npos) return names;
        // A doubled quote is part of the text: in 'it''s' the search goes on past the pair to the
        // last quote.
        if (close + 1 < sql.size() && sql[close + 1] == c) {
          close += 2;
          continue;
        }
        break;
      }
      i = close + 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      // A line comment runs to the newline, or to the end of the text.
      size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      // An unclosed block comment swallows the rest of the text.
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '?') {
      // Every '?' counts, so "a = ? or b = ?" gives Param1 and Param2.
      addName("Param" + std::to_string(++positionalCount), true);
      ++i;
    } else if (c == ':') {
      // A colon as the last character is ignored.
      if (i + 1 >= sql.size()) break;
      char next = sql[i + 1];
      if (next == ':') {
        i += 2;
      } else if (next == '"' || next == '\'' || next == '[') {
        char closing = next == '[' ? ']' : next;
        // The quoted or bracketed name runs to the first closing character; no escape is
        // recognised in it.
        size_t close = sql.find(closing, i + 2);
        if (close == std::string_view::npos) return names;
        addName(std::string(sql.substr(i + 2, close - i - 2)));
        i = close + 1;
      } else {
        size_t end = i + 1;
        while (end < sql.size() && IsNameChar(static_cast<unsigned char>(sql[end]))) ++end;
        addName(std::string(sql.substr(i + 1, end - i - 1)));
        i = end;
      }
    } else {
      // A lone '-' or '/' is stepped over.
      ++i;
    }
  }
  return names;
}

}  // namespace krx
