// The counted-text fields of a member record, in the order they lie in the
// record, for the tool's outputs and checks: one table instead of a
// list of fields in every command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "members/person_record.h"

struct TextField {
  const char* Key;    // CSV column and JSON key
  const char* Label;  // for people
  std::size_t Offset;
  std::size_t Capacity;
};

inline constexpr TextField kTextFields[] = {
    {"name", "Name", offsetof(PersonRecord, Name), 40},
    {"phone", "Phone", offsetof(PersonRecord, Phone), 40},
    {"skin_color", "Skin color", offsetof(PersonRecord, SkinColor), 40},
    {"height", "Height", offsetof(PersonRecord, Height), 10},
    {"weight", "Weight", offsetof(PersonRecord, Weight), 10},
    {"hair_color", "Hair color", offsetof(PersonRecord, HairColor), 10},
    {"eye_color", "Eye color", offsetof(PersonRecord, EyeColor), 10},
    {"age", "Age", offsetof(PersonRecord, Age), 10},
    {"description", "Description", offsetof(PersonRecord, Description), 80},
};

inline std::uint8_t& LengthByte(PersonRecord& record, const TextField& field) {
  return reinterpret_cast<std::uint8_t*>(&record)[field.Offset];
}
inline std::uint8_t LengthByte(const PersonRecord& record, const TextField& field) {
  return reinterpret_cast<const std::uint8_t*>(&record)[field.Offset];
}
// The counted text, as the door reads it: a length byte above the field's
// size stands for the whole field.
inline std::string_view FieldText(const PersonRecord& record, const TextField& field) {
  const std::size_t length = LengthByte(record, field);
  return std::string_view(reinterpret_cast<const char*>(&record) + field.Offset + 1,
                          length > field.Capacity ? field.Capacity : length);
}
