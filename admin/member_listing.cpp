/*
 * Lists the members from one reading of the member file. ListMembers picks the records, counts the
 * messages in each one's mailbox, and hands the rows to one of three writers. The rows only point
 * to the records, so the image has to outlive the writer. The table shows a summary, while CSV and
 * JSON take their text fields from the same kTextFields and so name them alike.
 */
#include "admin/member_listing.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "doorkit/cp437.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "admin/record_fields.h"
#include "doorkit/ascii_case.h"
#include "members/person_record.h"
#include "members/retired_member.h"

namespace {

// One row of a listing; Record is borrowed from the image's vector, which must not be resized
// while rows are in use.
struct Listed {
  long Number;
  const PersonRecord* Record;
  int Messages;
};


std::string Utf8(std::string_view bytes) { return Cp437ToUtf8(bytes); }
std::string GenderText(const PersonRecord& r) { return Utf8(std::string_view(&r.Gender, 1)); }

// `columns` is the width on the screen and comes from the caller, because text.size() counts UTF-8
// bytes. Text wider than `width` is not cut, and the comparison keeps the unsigned subtraction
// from wrapping round.
std::string Padded(std::string text, std::size_t columns, std::size_t width, bool left = true) {
  const std::string pad(columns < width ? width - columns : 0, ' ');
  return left ? text + pad : pad + text;
}

void WriteTable(std::ostream& out, const std::vector<Listed>& members) {
  out << "  No. " << Padded("Name", 4, 40) << " G Answered Mail\n";
  for (const Listed& m : members) {
    const std::string_view name = m.Record->Name.View();
    const std::string answered =
        std::to_string(AnsweredCount(*m.Record)) + "/" + std::to_string(MaxQuestion);
    out << Padded(std::to_string(m.Number), std::to_string(m.Number).size(), 5, false) << ' '
        << Padded(Utf8(name), name.size(), 40) << ' ' << GenderText(*m.Record) << ' '
        << Padded(answered, answered.size(), 8, false) << ' '
        << Padded(std::to_string(m.Messages), std::to_string(m.Messages).size(), 4, false) << '\n';
  }
  out << members.size() << (members.size() == 1 ? " member\n" : " members\n");
}

// Quotes a field only when a comma, a quote or a line end would break the row, and doubles the
// quotes inside: Al "Bo" becomes "Al ""Bo""".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Spaces between the numbers keep all the answers in one CSV field that needs no quotes.
std::string AnswerList(const PersonRecord& r) {
  std::string list;
  for (int q = 1; q <= kAnswerCount; ++q) {
    if (q > 1) list += ' ';
    list += std::to_string(r.Answer(q));
  }
  return list;
}

void WriteCsv(std::ostream& out, const std::vector<Listed>& members) {
  out << "number";
  for (const TextField& f : kTextFields) out << ',' << f.Key;
  // These names must stay in the order in which the rows below write their values.
  out << ",gender,answers,reserved,answered,messages,retired\r\n";
  for (const Listed& m : members) {
    const PersonRecord& r = *m.Record;
    out << m.Number;
    for (const TextField& f : kTextFields) out << ',' << CsvField(Utf8(FieldText(r, f)));
    out << ',' << CsvField(GenderText(r)) << ',' << AnswerList(r) << ','
        << static_cast<int>(r.Reserved) << ',' << AnsweredCount(r) << ',' << m.Messages << ','
        << (IsRetired(r) ? "yes" : "no") << "\r\n";
  }
}

void WriteJson(std::ostream& out, const std::vector<Listed>& members) {
  // The ordered kind keeps keys as they are inserted; plain nlohmann::json would sort them by
  // name.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Listed& m : members) {
    const PersonRecord& r = *m.Record;
    nlohmann::ordered_json j;
    j["number"] = m.Number;
    // dump() throws on text that is not valid UTF-8, so stored bytes have to be converted first.
    for (const TextField& f : kTextFields) j[f.Key] = Utf8(FieldText(r, f));
    j["gender"] = GenderText(r);
    j["answers"] = std::vector<int>(r.AnswerBytes, r.AnswerBytes + kAnswerCount);
    j["reserved"] = r.Reserved;
    j["answered"] = AnsweredCount(r);
    j["messages"] = m.Messages;
    j["retired"] = IsRetired(r);
    list.push_back(std::move(j));
  }
  out << list.dump(2) << '\n';
}

}  // namespace

void ListMembers(std::ostream& out, char gender, ListFormat format) {
  const MemberFileImage image = ReadPeople();
  std::vector<Listed> members;
  for (long n = 1; n < image.Count(); ++n) {
    const PersonRecord& r = image.Records[static_cast<std::size_t>(n)];
    // Only the stored letter is upper-cased, so a record with 'f' is found by 'F', but `gender`
    // itself must be given in upper case.
    if (gender != 0 && AsciiUpper(r.Gender) != gender) continue;
    const std::optional<std::string> mailbox = ReadMailbox(n);
    // A member without a mailbox file is listed with 0 messages.
    members.push_back({n, &r, mailbox ? CountMessages(*mailbox) : 0});
  }
  switch (format) {
    case ListFormat::kTable: WriteTable(out, members); break;
    case ListFormat::kCsv: WriteCsv(out, members); break;
    case ListFormat::kJson: WriteJson(out, members); break;
  }
}
